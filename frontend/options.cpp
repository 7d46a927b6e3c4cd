// The options file gloz.cfg: format byte 0, level and speed as little-endian
// 16-bit values, then the video mode and the key repeat delay.
#include <cstdio>

#include "build.h"
#include "frontend/frontend.h"
#include "game/state.h"

namespace {

constexpr const char* optionsFile = "gloz.cfg";

// Reads a little-endian 16-bit value byte by byte: a file that ends inside it
// fills only the bytes it has.
void readInt16(std::FILE* f, int16_t& value) {
    uint16_t v = static_cast<uint16_t>(value);
    for (int i = 0; i < 2; ++i) {
        int c = std::getc(f);
        if (c == EOF) break;
        v = static_cast<uint16_t>((v & ~(0xFFu << (8 * i))) | (static_cast<unsigned>(c) << (8 * i)));
    }
    value = static_cast<int16_t>(v);
}

void readByte(std::FILE* f, uint8_t& value) {
    int c = std::getc(f);
    if (c != EOF) value = static_cast<uint8_t>(c);
}

}  // namespace

// defaultOptions
// Level 1, "Normal", the build's video mode, delay 5.
void defaultOptions() {
    level = 1;
    gameSpeed = 0;
    useColor = build::defaultUseColor;
    keyRepeatDelay = 5;
}

// loadOptions
// The options as stored, taken as read; defaults when there are none.
void loadOptions() {
    std::FILE* f = std::fopen(optionsFile, "rb");
    if (!f) {
        defaultOptions();
        return;
    }
    int format = std::getc(f);
    if (format != 0) {
        defaultOptions();
        std::fclose(f);
        return;
    }
    readInt16(f, level);
    readInt16(f, gameSpeed);
    readByte(f, useColor);
    readByte(f, keyRepeatDelay);
    std::fclose(f);
}
