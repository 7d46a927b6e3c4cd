// The VT guardian: a small process that gives a Linux virtual console back
// (keyboard mode, terminal settings, screen modes) if the game dies by a signal
// nobody can catch. A console left in raw mode takes no Ctrl+Alt+Fn or typing.
#pragma once
#include <cstddef>

#include <termios.h>

namespace term {

struct GuardianSetup {
    int fd;                  // the console as the game holds it
    const char* name;        // its device name, to open it afresh; may be empty
    int kbMode;              // the keyboard mode to give back
    struct termios termios;  // the settings to give back
    const char* leave;       // the bytes that leave the game's screen modes
    size_t leaveLen;
};

// Starts the guardian; the write end of the pipe that keeps it waiting, or -1.
// The guardian restores the console when the pipe closes without a word; the
// game says "all given back" with disarmGuardian.
int startGuardian(const GuardianSetup& setup);

// Tells the guardian the console is given back, and lets it go.
void disarmGuardian(int& pipeFd);

// The same word from a signal handler, the pipe left open: async-signal-safe.
void disarmGuardianAsync(int pipeFd);

}  // namespace term
