// The text writers: formatted text at a cell, centred, or as a menu line.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "platform/platform.h"

namespace {

constexpr int textBuffer = 82;

// Column where printfy starts a text of n characters; a text too wide for the
// row starts at its left edge.
int centredColumn(size_t n) { return n >= 40 ? 0 : static_cast<int>((40 - n) / 2); }

}  // namespace

// putClipped
// A text at the cursor, never past the end of its row.
void putClipped(const char* text) {
    int room = platform::screenColumns() - (platform::wherex() - 1);
    for (; *text && room > 0; ++text, --room) platform::putch(static_cast<uint8_t>(*text));
}

// printfxy
// Formatted text at column x, row y, in the current attribute.
void printfxy(int16_t x, int16_t y, const char* format, ...) {
    char buf[textBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    platform::gotoxy(x + 1, y + 1);
    putClipped(buf);
}

// printfy
// Formatted text centred on row y, in the current attribute.
void printfy(int16_t y, const char* format, ...) {
    char buf[textBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    platform::gotoxy(centredColumn(std::strlen(buf)) + 1, y + 1);
    putClipped(buf);
}

// printfChoice
// A menu line: the row blanked, the text centred, its first character set apart.
void printfChoice(int16_t y, const char* format, ...) {
    char buf[textBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    platform::gotoxy(1, y + 1);
    platform::clreol();
    platform::gotoxy(centredColumn(std::strlen(buf)) + 1, y + 1);
    if (buf[0] == '\0') return;
    platform::textattr(build::choiceFirstAttr);
    platform::putch(static_cast<uint8_t>(buf[0]));
    platform::textattr(build::choiceRestAttr);
    putClipped(buf + 1);
}
