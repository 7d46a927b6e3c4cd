// Clicks and drags on the text screen, for the programs that ask for them (the
// level editor); the game never does. An optional part of a machine, beside
// platform.h: the term machine reads the terminal's mouse reports, the sdl
// machine the window's mouse, the sim machine a queue filled by its caller.
#pragma once
#include <cstdint>

namespace platform {

// From now on (true) or no longer (false) clicks count: presses of the main
// button, moves into another cell with it held, and presses of the right one.
// While they do, a click also ends a getch() that waits: it returns 0 and then
// clickScan, so that a program reading keys learns of it.
void wantClicks(bool on);

// The code after the 0 of a click; no key of a PC keyboard sends it.
inline constexpr int clickScan = 0xFF;

// What a click was.
enum class ClickKind : uint8_t {
    press,  // the main button went down
    drag,   // the main button, held, came into another cell
    pick,   // the right button went down
};

// The oldest click not yet taken, as the 1-based column and row of the text
// cell it fell on; false when there is none. Clicks off the screen are dropped.
bool takeClick(int& col, int& row, ClickKind& kind);
// The same, for a program that tells no kinds apart.
inline bool takeClick(int& col, int& row) {
    ClickKind kind;
    return takeClick(col, row, kind);
}

}  // namespace platform
