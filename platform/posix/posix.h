// What the machines on a POSIX system (the terminal and the window) share: the
// real-time clock and its ticks, sleeping, and standard output written whole.
#pragma once
#include <cstddef>
#include <cstdint>

namespace posix {

// Microseconds of the monotonic clock, and its reading when the program started.
int64_t monotonicUs();
extern const int64_t startUs;

// Ticks of 65536 / 1193182 s each since the program started: the tick at time
// us, and the first time of a tick.
int64_t ticksAt(int64_t us);
int64_t usOfTick(int64_t tick);

// Sleeps for us; input does not wake it.
void sleepUs(int64_t us);

// delay's wait, until the time until: through wait(until), which may return
// early (as on input), while it says that the machine has its screen (true),
// else asleep.
void waitUntil(int64_t until, bool (*wait)(int64_t until));

// The terminal's and the window's clock, writeStdout() and exitProgram() are
// written once (posixClock.cpp) over this hook, which each of them defines:
// sleeps until input comes or until (0: no sleep; INT64_MAX: no limit), and
// delivers what came.
void waitHook(int64_t until);

// A key read without a screen of ours: one byte of standard input, blocking;
// its end as Esc.
int readKeyByte();

// Writes every byte to standard output, through interrupts and a full queue;
// gives up once it is gone.
void writeAll(const char* data, size_t n);

// Writes every byte to fd through interrupts, with async-signal-safe calls only
// (for signal handlers and a forked child); false at any other failure.
bool writeAllAsync(int fd, const char* p, size_t n);

// The game's own text on standard output, which may be a terminal: messages quote
// names from files, so none of their bytes may steer it.
void writeVisible(const char* text);

}  // namespace posix
