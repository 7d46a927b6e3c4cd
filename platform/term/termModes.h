// The terminal's modes while the game has it: raw input, the alternate screen,
// the keyboard protocol, pastes marked, the keypad's own keys, mouse reports, a
// Linux console's raw keyboard and VGA palette, UTF-8 where the terminal must
// be switched to it. They are given back on every way out: exit, Ctrl-C, fatal
// and stop signals (and taken again on continuing), and on a console, through a
// guardian process, even a SIGKILL.
#pragma once
#include <string>

#include <termios.h>

namespace term {

// The keyboard protocol's flags: disambiguate, event types, shifted keys, all
// keys as codes.
inline constexpr const char* pushKeyboardFlags = "\x1b[>15u";

// Mouse presses, and moves while a button is held, in the SGR form.
inline constexpr const char* mouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
inline constexpr const char* mouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// What the game's modes are made of, as the machine has learnt its terminal.
struct Modes {
    bool switchToUtf8 = false;  // the terminal switched to UTF-8 for the run
    bool vt = false;            // a Linux virtual console, its keyboard raw
    bool protocol = false;      // the keyboard protocol's flags pushed
    bool syncOutput = false;    // synchronized output, to be ended on leaving
    bool mouse = false;         // mouse reports on
    bool xterm = false;         // xterm's own Num Lock handling off for the run
};

// The sequences that enter and leave the modes m, made whole before any
// signal handler can send them.
void setModes(const Modes& m);
const Modes& currentModes();

// Saves the terminal's settings to give back, and the console's keyboard mode;
// false, errno saying why, when they cannot be read.
bool saveTerminal(int vtKbMode);
// Raw input, the restoring signal handlers (once), on a console its raw
// keyboard and the guardian, then the enter sequence.
void takeTerminal();
// Everything back as saved, and the guardian told to stand down.
void giveTerminalBack();

// Set by the signal handlers after a stop or a resize: the terminal wants the
// whole screen again, and its size read anew. Each is cleared by its read.
bool takeRepaintWanted();
bool takeResizeWanted();

// The character set of the locale the player set, which the terminal is taken
// to show; and whether a character set's name is UTF-8's.
std::string localeCharset();
bool isUtf8(const std::string& set);

}  // namespace term
