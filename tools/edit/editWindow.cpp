// gloz4-edit-sdl: the editor in a window; the test run plays gloz4-pc-sdl in a
// window of its own while ours is hidden.
#include "platform/sdl/sdlWindow.h"
#include "tools/edit/editorMachine.h"

namespace edit::machine {

const char* const programName = "gloz4-edit-sdl";
const char* const usage =
    "usage: gloz4-edit-sdl FILE\n"
    "  edits the level FILE (a new one if it does not exist) in a window\n";
const char* const testGame = "gloz4-pc-sdl";

void begin() { sdl::setWindowTitle("Gloz IV level editor"); }

bool windowClosed() { return sdl::windowClosed(); }

void giveScreenAway(bool away) { sdl::hideWindow(away); }

}  // namespace edit::machine
