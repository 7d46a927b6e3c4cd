// The terminal's screen: the PC screen centred in the terminal (each cell two
// columns wide where a 40-column screen has room), only the changed cells sent,
// in one write a flush, inside synchronized output where the terminal has it and
// the change is large; a notice instead while the terminal is too small.
#pragma once

#include "platform/term/renderer.h"
#include "platform/term/termModes.h"
#include "platform/textScreen.h"

namespace term {

inline constexpr int minCols = 40;
inline constexpr int minRows = 25;
// What a terminal too small for the screen shows.
inline constexpr char tooSmallNotice[] = "\x1b[0m\x1b[2J\x1b[HNeeds at least 40 x 25";

// The terminal's size, by standard output or input; false when neither is one.
bool terminalSize(int& cols, int& rows);

// A start on a terminal of cols x rows, for a screen of screenCols: every cell
// is sent at the next flush.
void startOutput(int cols, int rows, int screenCols);
// Brings the terminal to screen, where it changed (the core's dirty flag), the
// terminal was resized or wants a repaint, or a bell waits; m says what the
// terminal has.
void flushOutput(const platform::TextScreen& screen, const Modes& m);
// A bell, sent with the next flush.
void queueBell();
// Where the screen stands in the terminal, for clicks.
const Layout& outputLayout();

}  // namespace term
