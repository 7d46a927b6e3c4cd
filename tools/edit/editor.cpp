// gloz4-edit FILE: the level in the game's own colours, a tile a key, the level
// checker's word after every change, a test run in the game, and the solver.
// Built for the terminal, and as gloz4-edit-sdl for a window (GLOZ_EDIT_WINDOW).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/state.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/pointer.h"
#include "platform/posix/endingSignal.h"
#include "tools/edit/editLevel.h"
#include "tools/edit/levelFile.h"
#include "tools/edit/programs.h"
#include "tools/level/levelCheck.h"
#ifdef GLOZ_EDIT_WINDOW
#include "platform/sdl/sdlWindow.h"
#endif

namespace {

namespace fs = std::filesystem;

#ifdef GLOZ_EDIT_WINDOW
constexpr const char* editorName = "gloz4-edit-sdl";
constexpr const char* gameName = "gloz4-pc-sdl";  // the test run, in a window of its own
bool windowClosed() { return sdl::windowClosed(); }
#else
constexpr const char* editorName = "gloz4-edit";
constexpr const char* gameName = "gloz4-pc";  // the test run, in this terminal
bool windowClosed() { return false; }
#endif

constexpr int paletteRow = 21;  // screen rows, 1-based
constexpr int infoRow = 23;
constexpr int checkRow = 24;
constexpr int screenCols = 40;
constexpr int solveSeconds = 30;

constexpr int keyCtrlC = 3;
constexpr int keyTab = 9;
constexpr int keyEsc = 27;
constexpr int keyCtrlQ = 17;
constexpr int keyCtrlS = 19;
constexpr uint8_t scanKeyUp = 72, scanKeyDown = 80, scanKeyLeft = 75, scanKeyRight = 77;
constexpr uint8_t scanHome = 71, scanEnd = 79, scanPageUp = 73, scanPageDown = 81;

constexpr uint8_t textAttr = 7;
constexpr uint8_t problemAttr = 0x4F;  // white on red
constexpr uint8_t noteAttr = 0x1F;     // white on blue

struct Editor {
    std::string path;
    std::string savedBytes;  // what the file holds, as far as we know
    bool fileThere = false;  // whether it was there when read or saved
    bool savedOnce = false;
    edit::History history{edit::newGrid()};
    edit::Grid unedited = edit::newGrid();  // the level as read or last saved
    std::vector<levelTool::Problem> problems;
    int cx = 1;
    int cy = 1;
    size_t shownProblem = 0;
    std::string note;  // a message for the next screen only
    uint8_t noteColour = noteAttr;
};

Editor ed;

std::string currentBytes() { return edit::bytesOfGrid(ed.history.grid()); }
bool modified() { return currentBytes() != ed.savedBytes; }
// Changed by the author: a level only rewritten in the shipped form is not.
bool edited() { return !(ed.history.grid() == ed.unedited); }

// The level held for a signal to keep, whenever it holds an edit.
void keepRescueReady() { edit::keepReady(edited(), currentBytes()); }

void recheck() {
    ed.problems = levelTool::checkLevel(currentBytes()).shown;
    if (ed.shownProblem >= ed.problems.size()) ed.shownProblem = 0;
}

// Text at a row, cut at the screen's edge, the rest of the row blank.
void textAt(int row, const std::string& text, uint8_t attr) {
    platform::textattr(attr);
    platform::gotoxy(1, row);
    // The last cell of the screen stays unwritten: a PC console scrolls there.
    const int width = row == 25 ? screenCols - 1 : screenCols;
    int col = 0;
    for (size_t i = 0; i < text.size() && col < width; ++i, ++col) {
        // A name may hold bytes that the screen acts on (a bell, a backspace,
        // line ends) instead of showing: those show as ?.
        const auto c = static_cast<uint8_t>(text[i]);
        platform::putch(c == 7 || c == 8 || c == 10 || c == 13 ? '?' : c);
    }
    if (col < screenCols) platform::clreol();
}

// Text over several rows, broken at blanks where it can be.
void wrappedText(int firstRow, int rows, const std::string& text, uint8_t attr) {
    size_t pos = 0;
    for (int r = 0; r < rows; ++r) {
        std::string part = text.substr(pos, screenCols);
        if (pos + part.size() < text.size()) {
            const size_t blank = part.rfind(' ');
            if (blank != std::string::npos && blank > 0) part.resize(blank + 1);
        }
        pos += part.size();
        textAt(firstRow + r, part, attr);
    }
}

std::string describeCell(uint8_t code) {
    const edit::TileInfo* t = edit::tileOfCode(code);
    char head[32];
    std::snprintf(head, sizeof head, "%d:%d ", ed.cy + 1, ed.cx + 1);
    std::string s = head;
    s += static_cast<char>(code == 0 ? ' ' : code);
    s += ' ';
    if (t) return s + t->name + ": " + t->role;
    return s + "code " + std::to_string(code) + ": solid";
}

// The problem to show: one at the cursor first, else the one Tab went to.
const levelTool::Problem* problemToShow() {
    for (const auto& pr : ed.problems)
        if (pr.line == ed.cy + 1 && pr.column == ed.cx + 1) return &pr;
    return ed.problems.empty() ? nullptr : &ed.problems[ed.shownProblem];
}

void draw() {
    platform::setCursorType(platform::cursorHidden);
    const edit::Grid& g = ed.history.grid();
    for (int y = 0; y < mapRows; ++y)
        for (int x = 0; x < mapCols; ++x)
            putBlock(static_cast<int16_t>(x), static_cast<int16_t>(y), g.cell[y][x]);
    // The cell of the problem shown, in the colours of its message.
    if (const levelTool::Problem* pr = problemToShow()) {
        const int x = std::min(pr->column, mapCols) - 1;
        const int y = std::min(pr->line, mapRows) - 1;
        platform::textattr(problemAttr);
        platform::gotoxy(x + 1, y + 1);
        platform::putch(g.cell[y][x]);
    }
    // The palette: each tile's key, then the tile in its colours.
    for (int i = 0; i < edit::numPaletteTiles; ++i) {
        const edit::TileInfo& t = edit::paletteTiles[i];
        const int row = paletteRow + i / 13;
        const int col = 1 + (i % 13) * 3;
        platform::textattr(textAttr);
        platform::gotoxy(col, row);
        platform::putch(static_cast<uint8_t>(t.key));
        putBlock(static_cast<int16_t>(col), static_cast<int16_t>(row - 1), t.code);
        platform::textattr(textAttr);
        platform::putch(' ');
    }
    platform::textattr(textAttr);
    platform::gotoxy(1 + (edit::numPaletteTiles % 13) * 3, paletteRow + 1);
    platform::clreol();

    if (!ed.note.empty()) {
        wrappedText(infoRow, 3, ed.note, ed.noteColour);
        ed.note.clear();
    } else {
        textAt(infoRow, describeCell(g.cell[ed.cy][ed.cx]), textAttr);
        if (const levelTool::Problem* pr = problemToShow()) {
            char head[48];
            std::snprintf(head, sizeof head, "%d:%d (%zu of %zu) ", pr->line, pr->column,
                          static_cast<size_t>(pr - ed.problems.data()) + 1, ed.problems.size());
            wrappedText(checkRow, 2, head + pr->message, problemAttr);
        } else {
            textAt(checkRow, "No problems.", textAttr);
            textAt(checkRow + 1, "", textAttr);
        }
    }
    platform::textattr(textAttr);
    platform::gotoxy(ed.cx + 1, ed.cy + 1);
    platform::setCursorType(platform::cursorNormal);
}

// Clicks not acted on.
void dropClicks() {
    int col = 0;
    int row = 0;
    while (platform::takeClick(col, row)) {
    }
}

// A question on the message rows; true for y.
bool ask(const std::string& question) {
    ed.note = question + " (y/n)";
    ed.noteColour = noteAttr;
    draw();
    for (;;) {
        const int k = platform::getch();
        if (k == 'y' || k == 'Y') return true;
        if (k == 'n' || k == 'N' || k == keyEsc) return false;
        if (k == 0 && platform::getch() == platform::clickScan) dropClicks();
    }
}

void say(const std::string& text, uint8_t colour = noteAttr) {
    ed.note = text;
    ed.noteColour = colour;
}

// Whether the file may be written over: not when it has become a folder or a
// device, and only once the author agrees when another program changed it since
// we read or saved it, or when it is read-only.
bool mayWriteOver() {
    using Kind = edit::LevelFile::Kind;
    const edit::LevelFile now = edit::readLevelFile(ed.path);
    if (now.kind == Kind::folder || now.kind == Kind::notRegular) {
        say("Not saved: " + ed.path + " is " + edit::whyNotALevel(now) + ".", problemAttr);
        return false;
    }
    const bool changed = now.kind != Kind::missing &&
                         (!ed.fileThere || now.kind != Kind::level || now.bytes != ed.savedBytes);
    if (changed) {
        const std::string question = !ed.fileThere ? ed.path + " now exists on disk. Overwrite it?"
                                                   : ed.path + " changed on disk since it was " +
                                                         (ed.savedOnce ? "saved" : "opened") +
                                                         ". Overwrite it?";
        if (!ask(question)) {
            say("Not saved.");
            return false;
        }
    }
    if (edit::isReadOnly(ed.path) && !ask(ed.path + " is read-only. Write over it?")) {
        say("Not saved.");
        return false;
    }
    return true;
}

void save() {
    const std::string bytes = currentBytes();
    if (!mayWriteOver()) return;
    std::string error;
    if (edit::saveFile(ed.path, bytes, error)) {
        ed.savedBytes = bytes;
        ed.fileThere = true;
        ed.savedOnce = true;
        ed.unedited = ed.history.grid();
        keepRescueReady();
        say("Saved " + ed.path + ".");
    } else {
        say("Not saved: " + error, problemAttr);
    }
}

std::string readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The level's name for the game: its file name, or a stand-in that fits.
std::string runName() {
    std::string name = fs::path(ed.path).filename().string();
    if (name.empty() || name.size() + 1 > static_cast<size_t>(levelNameSize) - 8)
        name = "level.glz";
    return name;
}

// A copy of the level in a folder of its own, with the author's options.
bool stageCopy(const std::string& dir, const std::string& name) {
    std::string error;
    if (!edit::saveFile(dir + "/" + name, currentBytes(), error)) {
        say("Cannot make a copy to play: " + error, problemAttr);
        return false;
    }
    std::error_code ec;
    if (fs::is_regular_file("gloz.cfg", ec)) fs::copy_file("gloz.cfg", dir + "/gloz.cfg", ec);
    return true;
}

// Keeps a key script as the level's proof, in proofs/ beside the level.
void keepProof(const std::string& lead, const std::string& script) {
    const fs::path level(ed.path);
    const fs::path proofs =
        (level.has_parent_path() ? level.parent_path() : fs::path(".")) / "proofs";
    const std::string file = (proofs / (level.stem().string() + ".keys")).string();
    std::error_code ec;
    const std::string question = fs::exists(file, ec) ? " Replace " + file + " with these keys?"
                                                      : " Keep the keys as " + file + "?";
    if (!ask(lead + question)) {
        say(lead);
        return;
    }
    fs::create_directory(proofs, ec);
    std::string error;
    if (edit::saveFile(file, script, error))
        say("Kept " + file + ".");
    else
        say("Not kept: " + error, problemAttr);
}

// Whether a key script, played by the demo runner, takes the level's exit: in a
// folder without a level list the exit asks for a next level that is not there.
bool scriptWins(const std::string& dir, const std::string& name, const std::string& keys) {
    const edit::RunResult r =
        edit::runProgram(edit::programBeside("gloz4-pc-demo"), {name, keys}, dir, {}, true, 0);
    return r.started && r.output.rfind("Can't load: [NOT_FOUND]\n", 0) == 0 &&
           r.output.find("\nexit 1\n") != std::string::npos;
}

// The terminal given back to the shell's modes for the game, or the window
// hidden while the game has its own, and taken again.
void giveScreenAway(bool away) {
#ifdef GLOZ_EDIT_WINDOW
    sdl::hideWindow(away);
#else
    if (away) platform::setCursorType(platform::cursorNormal);
    platform::textmode(away ? platform::textModeC80 : platform::textModeC40);
#endif
}

// T: the level played by the game (gloz4-pc in this terminal, gloz4-pc-sdl in a
// window of its own while ours is hidden), keys recorded, then back.
void testRun() {
    const std::string dir = edit::makeTempDir();
    if (dir.empty()) {
        say("Cannot make a folder to play in.", problemAttr);
        return;
    }
    const std::string name = runName();
    if (stageCopy(dir, name)) {
        const std::string keys = dir + "/run.keys";
        giveScreenAway(true);
        const edit::RunResult r = edit::runProgram(edit::programBeside(gameName), {name}, dir,
                                                   {"GLOZ_RECORD=" + keys}, false, 0);
        giveScreenAway(false);
        if (!r.started || !r.error.empty()) {
            say(r.error, problemAttr);
        } else if (scriptWins(dir, name, keys)) {
            std::string script = readWhole(keys);
            script = "# " + fs::path(ed.path).stem().string() + ": a test run in " + editorName +
                     " that won\n" + script;
            keepProof("A win!", script);
        } else {
            say("Test run over: no win to keep.");
        }
    }
    edit::removeTree(dir);
}

// The solver on the level as it stands, for a limited time.
void solve() {
    const std::string dir = edit::makeTempDir();
    if (dir.empty()) {
        say("Cannot make a folder to solve in.", problemAttr);
        return;
    }
    const std::string name = runName();
    if (stageCopy(dir, name)) {
        say("Looking for a win, for up to " + std::to_string(solveSeconds) + " s...");
        draw();
        platform::clockTicks();  // shows the screen
        const edit::RunResult r =
            edit::runProgram(edit::programBeside("gloz4-solve", "tools/solver/gloz4-solve"), {name},
                             dir, {}, true, solveSeconds);
        const size_t endAt = r.output.rfind("\nend ");
        if (!r.started) {
            say(r.error, problemAttr);
        } else if (r.timedOut || r.exitCode != 0 || endAt == std::string::npos) {
            say("No win: not found within the limit.");
        } else {
            const int frames = std::atoi(r.output.c_str() + endAt + 5) - 2;
            keepProof("A win in " + std::to_string(frames) + (frames == 1 ? " frame." : " frames."),
                      r.output);
        }
    }
    edit::removeTree(dir);
}

void moveCursor(int dx, int dy) {
    ed.cx = (ed.cx + dx + mapCols) % mapCols;
    ed.cy = (ed.cy + dy + mapRows) % mapRows;
}

// A click: the cursor to the last map cell clicked.
void takeClicks() {
    int col = 0;
    int row = 0;
    while (platform::takeClick(col, row)) {
        if (col > mapCols || row > mapRows) continue;
        ed.cx = col - 1;
        ed.cy = row - 1;
    }
}

bool closedByWindow = false;

// One key of the editor; false when it is time to go.
bool handleKey(int k) {
    if (k == 0) {
        switch (platform::getch()) {
        case platform::clickScan: takeClicks(); break;
        case scanKeyUp: moveCursor(0, -1); break;
        case scanKeyDown: moveCursor(0, 1); break;
        case scanKeyLeft: moveCursor(-1, 0); break;
        case scanKeyRight: moveCursor(1, 0); break;
        case scanHome: ed.cx = 0; break;
        case scanEnd: ed.cx = mapCols - 1; break;
        case scanPageUp: ed.cy = 0; break;
        case scanPageDown: ed.cy = mapRows - 1; break;
        default: break;
        }
        return true;
    }
    // Where Ctrl-C is a key (a window), it ends the editor as a terminal's does.
    if (k == keyCtrlC) platform::exitProgram(130);
    // A window closed: its Esc comes for ever, so no question can be answered.
    if (k == keyEsc && windowClosed()) {
        closedByWindow = true;
        return false;
    }
    if (k == keyEsc || k == keyCtrlQ)
        return modified() ? !ask("Unsaved changes. Quit without saving?") : false;
    if (k == keyCtrlS) {
        save();
        return true;
    }
    if (k == keyTab && !ed.problems.empty()) {
        if (problemToShow() == &ed.problems[ed.shownProblem])
            ed.shownProblem = (ed.shownProblem + 1) % ed.problems.size();
        const levelTool::Problem& pr = ed.problems[ed.shownProblem];
        ed.cx = std::min(pr.column, mapCols) - 1;
        ed.cy = std::min(pr.line, mapRows) - 1;
        return true;
    }
    if (k == 'u' || k == 'y') {
        const bool done = k == 'u' ? ed.history.undo() : ed.history.redo();
        if (done) {
            ed.cx = ed.history.lastX();
            ed.cy = ed.history.lastY();
            recheck();
        } else {
            say(k == 'u' ? "Nothing to undo." : "Nothing to redo.");
        }
        return true;
    }
    if (k == 't' || k == 'T') {
        testRun();
        return true;
    }
    if (k == '?') {
        solve();
        return true;
    }
    if (const edit::TileInfo* t = edit::tileOfKey(k)) {
        if (ed.history.place(ed.cx, ed.cy, t->code)) recheck();
        return true;
    }
    return true;
}

bool quitChosen = false;

// At any other way out (Ctrl-C, a terminal gone too small, a window closed, a
// signal) edits not saved go to a file beside the level instead of being lost.
// Runs after the terminal is given back, so that its line is seen; where the
// editor never started or nothing was edited, nothing is held and nothing is
// written.
void keepUnsavedAtExit() {
    if (!quitChosen) edit::rescueNow();
}

void keepUnsavedOnSignal(int) { edit::rescueNow(); }

#ifdef GLOZ_EDIT_WINDOW
const char* const usageText =
    "usage: gloz4-edit-sdl FILE\n"
    "  edits the level FILE (a new one if it does not exist) in a window\n";
#else
const char* const usageText =
    "usage: gloz4-edit FILE\n"
    "  edits the level FILE (a new one if it does not exist) in the terminal\n";
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0' || std::strcmp(argv[1], "--help") == 0 ||
        std::strcmp(argv[1], "-h") == 0) {
        std::fputs(usageText, argc == 2 && argv[1][0] == '-' ? stdout : stderr);
        return argc == 2 && argv[1][0] == '-' ? 0 : 2;
    }
    ed.path = argv[1];
    const edit::LevelFile file = edit::readLevelFile(ed.path);
    const bool isNew = file.kind == edit::LevelFile::Kind::missing;
    if (!isNew && file.kind != edit::LevelFile::Kind::level) {
        // The name as the terminal can show it, never as codes that steer it.
        const std::string line = std::string(editorName) + ": cannot read " + ed.path + ": " +
                                 edit::whyNotALevel(file) + "\n";
        std::fputs(platform::cp437Visible(line).c_str(), stderr);
        return 1;
    }
    if (!isNew) {
        ed.savedBytes = file.bytes;
        ed.fileThere = true;
        ed.history = edit::History(edit::gridOfBytes(ed.savedBytes));
    }
    ed.unedited = ed.history.grid();
    // A save that hits the file size limit fails with a message, not a signal.
    std::signal(SIGXFSZ, SIG_IGN);

    edit::prepareRescue(ed.path, editorName);
    posix::setEndingHook(keepUnsavedOnSignal);
    std::atexit(keepUnsavedAtExit);
#ifdef GLOZ_EDIT_WINDOW
    sdl::setWindowTitle("Gloz IV level editor");
#endif
    platform::textmode(platform::textModeC40);
    platform::wantClicks(true);
    initColor();
    recheck();
    if (isNew)
        say("New level " + ed.path + ": not saved yet.");
    else if (currentBytes() != ed.savedBytes)
        say("Not in the shipped form: Ctrl-S rewrites it so.");
    // Edits an earlier run kept: the next rescue would replace them unseen.
    std::error_code ec;
    if (fs::exists(edit::rescuePath(), ec))
        say(edit::rescuePath() + " holds edits kept before; the next kept ones replace them.");
    for (;;) {
        draw();
        if (!handleKey(platform::getch())) break;
        keepRescueReady();
    }
    quitChosen = !closedByWindow;
    // Quitting without saving was chosen: a signal from now on keeps nothing.
    if (quitChosen) edit::keepReady(false, {});
    platform::setCursorType(platform::cursorNormal);
    platform::textattr(textAttr);
    platform::textmode(platform::textModeC80);
    return 0;
}
