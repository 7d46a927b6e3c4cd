// Fuzz target: the options file, read alone and then by the main menu, which
// brings what it shows into range and saves on leaving.
//
// Input: one byte whose low four bits give the length of gloz.cfg (bit 4: no
// file at all), that many bytes of the file, then the characters of the menu's
// key reads.
#include <string>
#include <string_view>

#include "frontend/frontend.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/sim/sim.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

std::string readAll(const char* name) {
    std::string out;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return out;
    int c;
    while ((c = std::getc(f)) != EOF) out += static_cast<char>(c);
    std::fclose(f);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enterPrivateFolder();
    fuzz::writeFile("gloz.dat", "one\r\ntwo\r\n\r\n");
    std::string level;
    for (int y = 0; y < 20; ++y)
        level += y == 0 || y == 19 ? std::string(40, '\xDB') + "\r\n"
                                   : "\xDB" + std::string(y == 18 ? "\x01 \x9D" : "   ") +
                                         std::string(35, ' ') + "\xDB\r\n";
    fuzz::writeFile("one.glz", level);
    fuzz::writeFile("two.glz", level);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t cfgSize = std::min<size_t>(data[0] & 15, size - 1);
    const std::string cfg(reinterpret_cast<const char*>(data + 1), cfgSize);
    std::remove("gloz.cfg");
    const bool present = (data[0] & 16) == 0;
    if (present) fuzz::writeFile("gloz.cfg", cfg);

    sim::reset();
    resetGlobals();
    loadOptions();

    sim::reset();
    resetGlobals();
    for (size_t i = 1 + cfgSize; i < size && i < 1 + cfgSize + 64; ++i) sim::queueMenuChar(data[i]);
    sim::setEndTick(40);
    const char* argv[] = {"gloz4-pc"};
    bool left = true;
    try {
        gameMain(1, argv);
    } catch (const sim::ExitEvent&) {
    } catch (const sim::EndReached&) {
    } catch (const sim::OutOfKeys&) {
        left = false;
    }
    // The file changes only when the menu is left, and then holds 7 bytes.
    const std::string after = readAll("gloz.cfg");
    if (!left && (present ? after != cfg : !after.empty())) fuzz::finding("gloz.cfg changed");
    if (after != (present ? cfg : "") && (after.size() != 7 || after[0] != 0))
        fuzz::finding("gloz.cfg is not 7 bytes");
    return 0;
}
