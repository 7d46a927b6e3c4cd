// gloz4-edit: the editor in the terminal; the test run plays gloz4-pc in it.
#include "platform/platform.h"
#include "tools/edit/editorMachine.h"

namespace edit::machine {

const char* const programName = "gloz4-edit";
const char* const usage =
    "usage: gloz4-edit FILE\n"
    "  edits the level FILE (a new one if it does not exist) in the terminal\n";
const char* const testGame = "gloz4-pc";

void begin() {}

bool windowClosed() { return false; }

// The terminal in the shell's modes for the game, and taken again.
void giveScreenAway(bool away) {
    if (away) platform::setCursorType(platform::cursorNormal);
    platform::textmode(away ? platform::textModeC80 : platform::textModeC40);
}

}  // namespace edit::machine
