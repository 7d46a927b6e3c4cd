// The screen half of every machine: the text screen the game wants, whether the
// machine has its screen, the characters waiting for getch(), and the PC's
// arithmetic that every machine shares (the clock's ticks, a VGA card's blink
// and palette). platform.h's text screen functions and getch() are written here
// once; each machine defines the hooks at the end for what is its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/textScreen.h"

namespace screenMachine {

// --- the PC's arithmetic ------------------------------------------------------

// The PC timer: its input clock, and the clocks of one tick.
inline constexpr int64_t pitHz = 1193182;
inline constexpr int64_t pitPerTick = 65536;

// The tick at us microseconds since the start, and the first microsecond of a tick.
constexpr int64_t tickAtUs(int64_t us) { return us * pitHz / (pitPerTick * 1'000'000); }
constexpr int64_t usOfTick(int64_t tick) {
    return (tick * pitPerTick * 1'000'000 + pitHz - 1) / pitHz;
}

// Blink phases. A VGA card at 70 frames a second turns the cursor over every
// 8 frames and blinking text every 16.
struct Blink {
    bool cursorOn = true;
    bool textOn = true;
    bool operator==(const Blink&) const = default;
};
constexpr Blink blinkAt(int64_t ms) {
    const int64_t frame = ms * 70 / 1000;
    return Blink{(frame / 8) % 2 == 0, (frame / 16) % 2 == 0};
}
// The first whole millisecond after ms at which the phases turn over.
constexpr int64_t nextBlinkTurnMs(int64_t ms) {
    const int64_t frame = ms * 70 / 1000;
    return ((frame / 8 + 1) * 8 * 1000 + 69) / 70;
}

// The 16 colours of the VGA text palette, 0xRRGGBB, by PC colour number.
inline constexpr uint32_t vgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// --- what the machine reads and sets ------------------------------------------

// untouched: the program has not asked for the game's screen yet; active: the
// machine shows it; restored: given back, so the game's text goes out as lines.
enum class Phase { untouched, active, restored };

Phase phase();
void setPhase(Phase p);

// The screen the game wants, and whether it changed since the machine showed it.
const platform::TextScreen& wanted();
bool dirty();
void setDirty(bool on);

// A character for getch(); false when the queue is full and it was dropped.
bool queueChar(uint8_t c);

// The line of text begun after the screen was given back, sent on.
void flushRestoredLines();

// Everything as at the program's start (the sim machine starts afresh per test).
void reset();

// --- the hooks: each machine defines these ------------------------------------

// textmode() asked for the game's 40-column screen while the machine does not
// show it: take the screen and set the phase to active.
void enterHook();
// textmode() asked for any other mode: give the screen back (phase restored).
void leaveHook();
// The game wrote the bell character.
void bellHook();
// Where the lines written after the screen was given back go.
void restoredTextHook(const char* text, size_t n);
// getch() begins.
void keyReadHook();
// Before getch() looks at its queue: show what changed, take in what came.
void catchUpHook();
// getch() found its queue empty: wait for input, then -1 to look again, or a
// character to return as it is (no screen to read keys from, a window closed).
int keyWaitHook();

}  // namespace screenMachine
