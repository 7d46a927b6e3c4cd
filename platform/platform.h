// The machine under the game: what it asks of a PC running DOS, and nothing more.
//
// Four machines implement these functions, one folder each: platform/term (a POSIX
// terminal), platform/sdl (a desktop window) and platform/web (a browser page), for
// players, and platform/sim (an in-memory PC, for tests and demos). A program links
// exactly one of them.
//
// Keyboard bytes reach the hooked handler only inside clockTicks(), idle(), delay()
// and getch(), on the game's own thread, so the key arrays need no locking.
#pragma once
#include <cstdint>

namespace platform {

// Text modes, as the PC BIOS numbers them.
inline constexpr int textModeC40 = 1;  // 40 x 25 colour
inline constexpr int textModeC80 = 3;  // 80 x 25 colour

// Cursor shapes.
inline constexpr int cursorHidden = 0;
inline constexpr int cursorNormal = 2;

// --- text screen -------------------------------------------------------------
void textmode(int mode);  // clears the screen, cursor home, attribute 7
void setCursorType(int shape);
void textattr(uint8_t attr);
void gotoxy(int x, int y);  // 1-based; a place off the screen is ignored
void putch(uint8_t c);      // 7, 8, 10, 13 act; wraps and scrolls like a PC
void cputs(const char* s);
void clrscr();
void clreol();
int screenColumns();  // 40 or 80, by the mode in force
int wherex();         // 1-based cursor column
int wherey();         // 1-based cursor row

// --- keyboard ------------------------------------------------------------------
// A handler gets every byte the keyboard sends: PC scan code set 1, make = code,
// break = code + 0x80, auto-repeat makes included.
using KeyHandler = void (*)(uint8_t byte);
KeyHandler getKeyHandler();  // nullptr: the system's own handling
void setKeyHandler(KeyHandler handler);

// Blocking character read, without echo; only while no handler is hooked.
// A key without a character gives 0, then its scan code.
int getch();

// --- clock -----------------------------------------------------------------------
// Timer ticks since the program started, 1193182 / 65536 per second.
int32_t clockTicks();
// Returns at the next tick or the next keyboard byte, whichever comes first.
void idle();
void delay(unsigned ms);

// --- process ---------------------------------------------------------------------
// Text on standard output.
void writeStdout(const char* text);
// Ends the program with a code; the machine for tests turns it into an event.
[[noreturn]] void exitProgram(int code);

}  // namespace platform
