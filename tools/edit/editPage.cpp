// gloz4-edit.html: the editor on the page, where the page keeps the level,
// saves by a download and plays the test run; there is no solver and no file.
#include <filesystem>

#include "tools/edit/editorMachine.h"
#include "tools/edit/webEditor.h"

namespace edit::machine {

namespace {
std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}
}  // namespace

const char* const programName = "gloz4-edit";
const char* const usage = "usage: gloz4-edit FILE\n";
const char* const testGame = "";
const bool onPage = true;

void begin() {}

bool windowClosed() { return false; }

void giveScreenAway(bool) {}

void keepUnsavedFrom(const std::string&) {}

// The page keeps every change, so that a closed tab loses nothing.
void changed(const std::string& path, const std::string& bytes) {
    edit::web::keepLevel(fileName(path), bytes);
}

bool save(const std::string& path, const std::string& bytes) {
    edit::web::download(fileName(path), bytes);
    editor::say("Saved " + path + " as a download.");
    return true;
}

// The level played by the game on the page, then back.
void testRun() {
    std::string told =
        "Test run " + edit::web::testRun(fileName(editor::path()), editor::currentBytes());
    if (told.back() != '!' && told.back() != '.') told += '.';
    editor::say(told,
                told.find(" lost: ") != std::string::npos ? editor::problemAttr : editor::noteAttr);
}

void solve() {
    editor::say("The solver is not in the page: gloz4-solve on a desktop finds a win.");
}

}  // namespace edit::machine
