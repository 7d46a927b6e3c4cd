// What the editor asks of its page in a browser (gloz4-edit.html): keeping the
// level in the page's storage, a save as a download, and a test run of the game
// in the page.
#pragma once
#include <string>
#include <string_view>

namespace edit::web {

// The level as it stands, kept by the page across a reload.
void keepLevel(const std::string& name, std::string_view bytes);
// The bytes offered as a file download of that name.
void download(const std::string& name, std::string_view bytes);
// Plays the level in the game on the page until it ends; how it ended, in the
// editor's words ("won", "lost: Not enough makers!", "ended by Esc").
std::string testRun(const std::string& name, std::string_view bytes);

}  // namespace edit::web
