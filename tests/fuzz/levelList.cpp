// Fuzz target: the level list reader. Input: the entry number asked for (two
// bytes, little-endian, signed), then the bytes of gloz.dat.
#include <cstring>
#include <memory>
#include <string_view>

#include "game/game.h"
#include "game/state.h"
#include "tests/fuzz/fuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enterPrivateFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto n = static_cast<int16_t>(data[0] | (data[1] << 8));
    fuzz::writeFile("gloz.dat",
                    std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

    // On the heap and exactly as large as levelName, so that a byte written past
    // it is caught.
    std::unique_ptr<char[]> name(new char[levelNameSize]);
    std::memset(name.get(), 'x', levelNameSize);
    const uint8_t ok = getNextLevelName(n, name.get());
    const size_t len = strnlen(name.get(), levelNameSize);
    if (len == levelNameSize) fuzz::finding("name not terminated");
    if (ok == 1) {
        if (len < 4 || std::strcmp(name.get() + len - 4, ".glz") != 0) fuzz::finding("no .glz");
        if (std::memchr(name.get(), '\n', len) || std::memchr(name.get(), '\r', len))
            fuzz::finding("a line end in the name");
    } else if (ok != 0 || std::strcmp(name.get(), "[DONE]") != 0) {
        fuzz::finding("neither a name nor [DONE]");
    }
    return 0;
}
