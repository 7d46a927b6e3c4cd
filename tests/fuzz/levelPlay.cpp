// Fuzz target: a level file through loadLevel and parseLevel, then 300 frames of
// play on it with fuzzed keys, everything that must hold checked after each frame.
//
// Input: the level file's bytes; after the first "\n@keys@\n", one keyboard event
// a byte for the frames in turn: low three bits the key (Left, Right, Up, Down,
// Space, K, A, Z), bit 3 a release, a high nibble of 0xF no event at all.
#include <string>
#include <string_view>

#include "tests/fuzz/fuzzSupport.h"
#include "tests/fuzz/playDriver.h"

namespace {

constexpr std::string_view keysMark = "\n@keys@\n";
constexpr int frames = 300;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enterPrivateFolder();
    // Finishing the level loads it again, entry after entry, until the list runs out.
    std::string list;
    for (int i = 0; i < 40; ++i) list += "f\r\n";
    fuzz::writeFile("gloz.dat", list);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find(keysMark);
    const std::string_view keys =
        cut == std::string_view::npos ? std::string_view{} : input.substr(cut + keysMark.size());
    fuzz::writeFile("f.glz", input.substr(0, cut));

    sim::reset();
    resetGlobals();
    if constexpr (build::palmtop) win = MapWindow{0, 13};
    int code = 0;
    if (!play::startGame("f.glz", code)) {
        // The one level that is refused is one without a maker.
        if (code != 1 || numMakers != 0) fuzz::finding("the level was refused");
        return 0;
    }
    std::string fault = play::checkBetweenFrames();
    if (!fault.empty())
        fuzz::finding(("at the start: " + fault + "\n" + play::describeState()).c_str());
    for (int frame = 0; frame < frames; ++frame) {
        if (static_cast<size_t>(frame) < keys.size()) {
            const uint8_t b = static_cast<uint8_t>(keys[static_cast<size_t>(frame)]);
            if ((b >> 4) != 0xF)
                keyISR(static_cast<uint8_t>(play::playKeys[b & 7] | (b & 8 ? 0x80 : 0)));
        }
        if (!play::playFrame(code)) {
            // Only a level list that has run out ends the program during play.
            if (code != 1 || sim::stdoutText() != "Can't load: [DONE]\n")
                fuzz::finding(("the program ended: " + sim::stdoutText()).c_str());
            return 0;
        }
        if (std::getenv("GLOZ_FUZZ_TRACE"))
            std::fprintf(stderr, "frame %d\n%s", frame, play::describeState().c_str());
        fault = play::checkBetweenFrames();
        if (!fault.empty())
            fuzz::finding(("after frame " + std::to_string(frame) + ": " + fault + "\n" +
                           play::describeState())
                              .c_str());
    }
    return 0;
}
