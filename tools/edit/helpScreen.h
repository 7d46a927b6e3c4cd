// F1 in the editor: every tile with its glyph in the game's colours, its name,
// its key and what it does in play, then the editor's keys and the mouse.
#pragma once

namespace edit {

// Shows the help pages on a 40 x 25 screen until the author closes them (Esc,
// or any key on the last page); keys page on. Clicks meanwhile are dropped.
void runHelp();

}  // namespace edit
