// The sim machine: an in-memory PC for tests and the demo runner.
//
// Supports: a 40 x 25 / 80 x 25 text screen of character and attribute with PC
// console rules, a virtual clock that moves only when the game idles or delays
// (so a 2.5 s pause costs nothing), keyboard bytes scheduled by tick, a queue of
// characters for the menu's blocking key read, captured standard output, and an
// exit that returns control to the caller as a C++ exception.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pointer.h"
#include "platform/textScreen.h"

namespace sim {

// Thrown by platform::exitProgram.
struct ExitEvent {
    int code;
};
// Thrown by platform::getch when the menu wants a key that nobody queued.
struct OutOfKeys {};
// Thrown by a clock read that would return the end tick or later.
struct EndReached {};

// A fresh machine: 80 x 25 screen as DOS leaves it, clock at 0, nothing queued.
void reset();

// A keyboard byte that reaches the hooked handler once the clock reaches tick.
void scheduleKey(int32_t tick, uint8_t byte);
// The next character for the menu's blocking key read.
void queueMenuChar(uint8_t c);
// A click on the text cell at col, row (1-based), as the user's next input:
// counted only while clicks are wanted, and then also the 0 and the code that
// getch() gives for it, queued behind the menu's characters.
void queueClick(int col, int row, platform::ClickKind kind = platform::ClickKind::press);
// Stop the run (EndReached) at the first clock read of tick or later; -1: never.
void setEndTick(int32_t tick);
// With on, a delay that reaches the end tick stops the run too, on the screen
// shown while it waits (a hit's message); off again at reset().
void setEndInDelays(bool on);

const platform::TextScreen& screen();
const std::string& stdoutText();
int32_t now();
int bells();
// Clock reads without an idle or delay between them that cost one tick of work,
// so that frames that never wait ("All out!") still see time pass.
inline constexpr int busyReadsPerTick = 8;

}  // namespace sim
