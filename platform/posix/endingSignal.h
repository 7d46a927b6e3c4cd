// A program's last act before a signal ends it, such as keeping unsaved work,
// on the POSIX machines: the terminal machine runs it from its own handlers once
// the terminal is given back, the window machine from the handlers below.
#pragma once

namespace posix {

// Runs inside a signal handler, every other signal held off: async-signal-safe
// calls only, and it must return, so that the program then dies of sig.
using EndingHook = void (*)(int sig);
void setEndingHook(EndingHook hook);
void runEndingHook(int sig);

// For a machine that has nothing of its own to give back on a signal: each
// signal that asks a program to end (hang-up, interrupt, quit, terminate, the
// user's and the timers') runs the hook, then ends the program as its default
// would. Signals of a fault are left to their default.
void catchEndingSignals();

}  // namespace posix
