// The bytes our terminal output sends for a sequence of screens, against the bytes
// ncurses sends for the same sequence, the first full paint and the frame updates
// counted apart.
#pragma once
#include <string>
#include <vector>

#include "platform/textScreen.h"

namespace bench {

// The terminal type ncurses draws for: 16 colours as SGR 30-37 / 90-97 and
// 40-47, as our output in its 16-colour form.
inline constexpr const char* referenceTerm = "xterm-256color";
// The same without character repeats, as tmux, screen and the Linux console:
// the fair reference for our output where it may not repeat either.
inline constexpr const char* plainTerm = "tmux-256color";

struct TerminalBytes {
    long oursFirst = 0;    // the first screen onto a terminal of unknown content
    long oursUpdates = 0;  // every screen after it, each from the one before
    int oursWrong = 0;     // screens that our bytes, replayed, did not bring back
    long oursSync = 0;     // what synchronized output adds, where the terminal has it
    long cursesSetup = 0;  // ncurses' own start (alternate screen, clear, cursor): not counted
    long cursesFirst = 0;
    long cursesUpdates = 0;
    bool haveCurses = false;
    std::string whyNot;  // when not haveCurses
};

// On a terminal just as wide as the screen, each cell cellWidth columns wide.
// With foldBlanks, ncurses is given every blank as a space in light grey, as it
// looks: a blank's foreground cannot be seen, which our output knows and ncurses
// does not. When dumpDir is not empty, both byte streams are written there. With
// repeat, our output repeats characters as xterm and its kin (ncurses' reference
// terminal among them) can; with colouredErase, our erases may leave a colour
// (not in a multiplexer, whose copies of the screen keep none). ncurses draws for
// the terminal type cursesTerm.
TerminalBytes measureTerminalBytes(const std::vector<platform::TextScreen>& screens,
                                   bool foldBlanks, int cellWidth, const std::string& dumpDir = "",
                                   bool repeat = true, const char* cursesTerm = referenceTerm,
                                   bool colouredErase = true);

}  // namespace bench
