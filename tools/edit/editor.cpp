// gloz4-edit FILE: the level in the game's own colours, a tile a key that paints
// on, shapes and blocks, the mouse, the level checker's word after every change,
// a test run in the game told in the editor's words, the solver, and F1's help.
// Built for the terminal, as gloz4-edit-sdl for a window (GLOZ_EDIT_WINDOW), and
// for the page gloz4-edit.html (GLOZ_EDIT_WEB), where the page keeps the level,
// saves by a download and plays the test run.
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
#include "platform/keyScript.h"
#include "platform/platform.h"
#include "platform/pointer.h"
#ifndef GLOZ_EDIT_WEB
#include "platform/posix/endingSignal.h"
#endif
#include "tools/edit/editLevel.h"
#include "tools/edit/helpScreen.h"
#include "tools/edit/levelFile.h"
#include "tools/edit/shapes.h"
#ifdef GLOZ_EDIT_WEB
#include "tools/edit/webEditor.h"
#else
#include "tools/edit/programs.h"
#include "tools/edit/runOutcome.h"
#endif
#include "tools/level/levelCheck.h"
#ifdef GLOZ_EDIT_WINDOW
#include "platform/sdl/sdlWindow.h"
#endif

namespace {

namespace fs = std::filesystem;

#if defined(GLOZ_EDIT_WEB)
constexpr const char* editorName = "gloz4-edit";
bool windowClosed() { return false; }
#elif defined(GLOZ_EDIT_WINDOW)
constexpr const char* editorName = "gloz4-edit-sdl";
constexpr const char* gameName = "gloz4-pc-sdl";  // the test run, in a window of its own
bool windowClosed() { return sdl::windowClosed(); }
#else
constexpr const char* editorName = "gloz4-edit";
constexpr const char* gameName = "gloz4-pc";  // the test run, in this terminal
bool windowClosed() { return false; }
#endif

#ifdef GLOZ_EDIT_WEB
constexpr bool onPage = true;
#else
constexpr bool onPage = false;
#endif

constexpr int paletteRow = 21;  // screen rows, 1-based
constexpr int infoRow = 23;
constexpr int checkRow = 24;
constexpr int screenCols = 40;
[[maybe_unused]] constexpr int solveSeconds = 30;

constexpr int keyCtrlC = 3;
constexpr int keyTab = 9;
constexpr int keyEnter = 13;
constexpr int keyEsc = 27;
constexpr int keyCtrlQ = 17;
constexpr int keyCtrlS = 19;
constexpr uint8_t scanKeyUp = 72, scanKeyDown = 80, scanKeyLeft = 75, scanKeyRight = 77;
constexpr uint8_t scanHome = 71, scanEnd = 79, scanPageUp = 73, scanPageDown = 81;
constexpr uint8_t scanF1 = 59;
constexpr uint8_t wallCode = 219;

constexpr uint8_t textAttr = 7;
constexpr uint8_t problemAttr = 0x4F;  // white on red
constexpr uint8_t noteAttr = 0x1F;     // white on blue
constexpr uint8_t markAttr = 0x70;     // black on grey: the marked block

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
    // Painting: the tile a click or a shape puts down, and the way a tile key
    // steps the cursor on after placing (none when stepping is off).
    uint8_t pen = wallCode;
    bool stepOn = true;
    int stepX = 1;
    int stepY = 0;
    // A block being marked from the anchor to the cursor, or a paste being
    // placed with its top left corner at the cursor.
    bool marking = false;
    int anchorX = 0;
    int anchorY = 0;
    bool pasting = false;
    edit::Block clip;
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
    if (ed.marking) {
        const edit::Rect r = edit::rectOf(ed.anchorX, ed.anchorY, ed.cx, ed.cy);
        platform::textattr(markAttr);
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                platform::gotoxy(x + 1, y + 1);
                platform::putch(g.cell[y][x]);
            }
    }
    // A paste where it would land, its tiles in their colours on cyan (on
    // magenta where the tile is cyan itself), which no level's walls are.
    if (ed.pasting)
        for (const edit::Cell& c : edit::pasteCells(ed.clip, ed.cx, ed.cy)) {
            const uint8_t fore = foreColor[c.code] & 0x0F;
            const uint8_t back = (fore & 7) == 3 ? 0x50 : 0x30;
            platform::textattr(static_cast<uint8_t>(back | fore));
            platform::gotoxy(c.x + 1, c.y + 1);
            platform::putch(c.code);
        }
    // The cell of the problem shown, in the colours of its message.
    if (const levelTool::Problem* pr = ed.marking || ed.pasting ? nullptr : problemToShow()) {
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
    // Beside the palette: the pen's tile and where a tile key steps on to.
    const int penCol = 1 + (edit::numPaletteTiles % 13) * 3;
    putBlock(static_cast<int16_t>(penCol - 1), static_cast<int16_t>(paletteRow), ed.pen);
    platform::textattr(textAttr);
    const uint8_t stepGlyph = !ed.stepOn     ? '-'
                              : ed.stepX > 0 ? 0x1A
                              : ed.stepX < 0 ? 0x1B
                              : ed.stepY < 0 ? 0x18
                                             : 0x19;
    platform::putch(stepGlyph);
    platform::gotoxy(penCol + 3, paletteRow + 1);
    platform::cputs("F1 help");

    if (!ed.note.empty()) {
        wrappedText(infoRow, 3, ed.note, ed.noteColour);
        ed.note.clear();
    } else if (ed.marking || ed.pasting) {
        char head[96];
        if (ed.marking) {
            const edit::Rect r = edit::rectOf(ed.anchorX, ed.anchorY, ed.cx, ed.cy);
            std::snprintf(head, sizeof head, "Block %dx%d at %d:%d: F O L E M C X", r.width(),
                          r.height(), r.y0 + 1, r.x0 + 1);
        } else {
            std::snprintf(head, sizeof head, "Paste %dx%d at %d:%d:", ed.clip.width, ed.clip.height,
                          ed.cy + 1, ed.cx + 1);
        }
        textAt(infoRow, head, textAttr);
        textAt(checkRow,
               ed.marking ? "Enter or Esc drops the mark." : "Enter lands it, Esc drops it.",
               textAttr);
        textAt(checkRow + 1, "", textAttr);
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
#ifdef GLOZ_EDIT_WEB
    edit::web::download(fs::path(ed.path).filename().string(), bytes);
    ed.savedBytes = bytes;
    say("Saved " + ed.path + " as a download.");
    return;
#endif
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

[[maybe_unused]] std::string readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifndef GLOZ_EDIT_WEB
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

// How a run of keys ended, from the demo runner's replays of them: in a folder
// without a level list the exit asks for a next level that is not there.
edit::RunOutcome judgeKeys(const std::string& dir, const std::string& name,
                           const std::string& keys) {
    const std::string runner = edit::programBeside("gloz4-pc-demo");
    const std::string cut = dir + "/cut.keys";
    return edit::judgeRun(keys, [&](int32_t endTick) {
        std::string error;
        if (!edit::saveFile(cut, scriptEndingAt(keys, endTick), error)) return std::string();
        return edit::runProgram(runner, {"--end-in-pauses", name, "cut.keys"}, dir, {}, true, 0)
            .output;
    });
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
        } else {
            std::string script = readWhole(keys);
            const edit::RunOutcome o = judgeKeys(dir, name, script);
            std::string told = "Test run " + edit::describe(o);
            if (told.back() != '!' && told.back() != '.') told += '.';
            if (o.kind == edit::RunOutcome::won) {
                script = "# " + fs::path(ed.path).stem().string() + ": a test run in " +
                         editorName + " that won\n" + script;
                keepProof("A win! " + told, script);
            } else {
                say(told + " No win to keep.",
                    o.kind == edit::RunOutcome::lost ? problemAttr : noteAttr);
            }
        }
    }
    edit::removeTree(dir);
}

#else
// T: the level played by the game on the page, then back.
void testRun() {
    std::string told =
        "Test run " + edit::web::testRun(fs::path(ed.path).filename().string(), currentBytes());
    if (told.back() != '!' && told.back() != '.') told += '.';
    say(told, told.find(" lost: ") != std::string::npos ? problemAttr : noteAttr);
}
#endif

// The solver on the level as it stands, for a limited time; on a level the
// checker refuses, the first reason instead.
void solve() {
    if (!ed.problems.empty()) {
        const levelTool::Problem& pr = ed.problems.front();
        ed.cx = std::min(pr.column, mapCols) - 1;
        ed.cy = std::min(pr.line, mapRows) - 1;
        say("Not playable as it stands: " + std::to_string(pr.line) + ":" +
                std::to_string(pr.column) + " " + pr.message,
            problemAttr);
        return;
    }
#ifdef GLOZ_EDIT_WEB
    say("The solver is not in the page: gloz4-solve on a desktop finds a win.");
#else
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
#endif
}

void moveCursor(int dx, int dy) {
    ed.cx = (ed.cx + dx + mapCols) % mapCols;
    ed.cy = (ed.cy + dy + mapRows) % mapRows;
    ed.stepX = dx;
    ed.stepY = dy;
}

// A shape as one step, and the checker's word on it.
void placeShape(const std::vector<edit::Cell>& cells) {
    if (ed.history.placeAll(cells)) recheck();
}

// A tile key: the tile at the cursor, the pen takes it, the cursor one cell on
// (stopping at the map's edge, where painting a row ends).
void paintKey(uint8_t code) {
    ed.pen = code;
    if (ed.history.place(ed.cx, ed.cy, code)) recheck();
    if (!ed.stepOn) return;
    ed.cx = std::clamp(ed.cx + ed.stepX, 0, mapCols - 1);
    ed.cy = std::clamp(ed.cy + ed.stepY, 0, mapRows - 1);
}

// A key on a marked block; false when the key means nothing to it.
bool blockKey(int k) {
    const edit::Rect r = edit::rectOf(ed.anchorX, ed.anchorY, ed.cx, ed.cy);
    const edit::Grid& g = ed.history.grid();
    switch (k) {
    case 'F': placeShape(edit::fillCells(r, ed.pen)); break;
    case 'O': placeShape(edit::outlineCells(r, ed.pen)); break;
    case 'E': placeShape(edit::fillCells(r, tileEmpty)); break;
    case 'M': placeShape(edit::mirrorCells(g, r)); break;
    case 'L': placeShape(edit::lineCells(ed.anchorX, ed.anchorY, ed.cx, ed.cy, ed.pen)); break;
    case 'C':
    case 'X':
        ed.clip = edit::copyBlock(g, r);
        if (k == 'X') placeShape(edit::fillCells(r, tileEmpty));
        say((k == 'C' ? "Copied " : "Cut ") + std::to_string(r.width()) + "x" +
            std::to_string(r.height()) + ": P pastes it.");
        ed.cx = r.x0;
        ed.cy = r.y0;
        break;
    default: return false;
    }
    ed.marking = false;
    return true;
}

void landPaste() {
    placeShape(edit::pasteCells(ed.clip, ed.cx, ed.cy));
    ed.pasting = false;
}

// Clicks: a press places the pen's tile and a drag paints on, as one step a
// stroke; a right click takes the tile under it as the pen; the palette picks a
// pen. While marking, a press moves the anchor and a drag the other corner;
// while pasting, a press lands the block there.
void takeClicks() {
    int col = 0;
    int row = 0;
    platform::ClickKind kind;
    while (platform::takeClick(col, row, kind)) {
        if (row == paletteRow || row == paletteRow + 1) {
            const int i = (row - paletteRow) * 13 + (col - 1) / 3;
            if (kind != platform::ClickKind::drag && i < edit::numPaletteTiles)
                ed.pen = edit::paletteTiles[i].code;
            continue;
        }
        if (col > mapCols || row > mapRows) continue;
        const int x = col - 1;
        const int y = row - 1;
        if (kind == platform::ClickKind::pick) {
            ed.pen = ed.history.grid().cell[y][x];
            continue;
        }
        if (ed.pasting) {
            ed.cx = x;
            ed.cy = y;
            if (kind == platform::ClickKind::press) landPaste();
            continue;
        }
        if (ed.marking) {
            if (kind == platform::ClickKind::press) {
                ed.anchorX = x;
                ed.anchorY = y;
            }
            ed.cx = x;
            ed.cy = y;
            continue;
        }
        if (kind == platform::ClickKind::press) {
            // A new stroke, which the drags after the press join.
            ed.history.endStroke();
            ed.history.placeJoined(x, y, ed.pen);
        } else {
            // A fast drag skips cells: the line between keeps the stroke whole.
            for (const edit::Cell& c : edit::lineCells(ed.cx, ed.cy, x, y, ed.pen))
                ed.history.placeJoined(c.x, c.y, c.code);
        }
        ed.cx = x;
        ed.cy = y;
        recheck();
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
        case scanF1: edit::runHelp(); break;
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
    // Esc first drops a mark or a paste.
    if (k == keyEsc && (ed.marking || ed.pasting)) {
        ed.marking = ed.pasting = false;
        return true;
    }
    if (k == keyEnter) {
        if (ed.pasting) {
            landPaste();
        } else {
            ed.marking = !ed.marking;
            ed.anchorX = ed.cx;
            ed.anchorY = ed.cy;
        }
        return true;
    }
    if (ed.marking && blockKey(k)) return true;
    if (k == 'P') {
        if (ed.clip.empty()) {
            say("Nothing to paste: mark a block (Enter), then C or X.");
        } else {
            ed.marking = false;
            ed.pasting = true;
        }
        return true;
    }
    if (k == 'a') {
        ed.stepOn = !ed.stepOn;
        return true;
    }
    // The page keeps the level: there is nothing to quit to.
    if constexpr (onPage) {
        if (k == keyEsc || k == keyCtrlQ) {
            say("The page keeps the level as it stands: F1 for help.");
            return true;
        }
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
        paintKey(t->code);
        return true;
    }
    return true;
}

bool quitChosen = false;

#ifndef GLOZ_EDIT_WEB
// At any other way out (Ctrl-C, a terminal gone too small, a window closed, a
// signal) edits not saved go to a file beside the level instead of being lost.
// Runs after the terminal is given back, so that its line is seen; where the
// editor never started or nothing was edited, nothing is held and nothing is
// written.
void keepUnsavedAtExit() {
    if (!quitChosen) edit::rescueNow();
}

void keepUnsavedOnSignal(int) { edit::rescueNow(); }
#endif

#if defined(GLOZ_EDIT_WEB)
const char* const usageText = "usage: gloz4-edit FILE\n";
#elif defined(GLOZ_EDIT_WINDOW)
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

#ifndef GLOZ_EDIT_WEB
    edit::prepareRescue(ed.path, editorName);
    posix::setEndingHook(keepUnsavedOnSignal);
    std::atexit(keepUnsavedAtExit);
#endif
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
    if (!onPage && fs::exists(edit::rescuePath(), ec))
        say(edit::rescuePath() + " holds edits kept before; the next kept ones replace them.");
    [[maybe_unused]] std::string kept;
    for (;;) {
        draw();
#ifdef GLOZ_EDIT_WEB
        // The page keeps every change, so that a closed tab loses nothing.
        if (currentBytes() != kept) {
            kept = currentBytes();
            edit::web::keepLevel(fs::path(ed.path).filename().string(), kept);
        }
#endif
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
