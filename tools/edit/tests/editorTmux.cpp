// gloz4-edit and GLOZ_RECORD as an author meets them: real programs in the panes
// of a private tmux server. tmux reports no key releases, so the game there runs
// on the fallback keyboard.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/keyScript.h"
#include "tests/support/tmuxPane.h"
#include "tests/termFixtures_term.h"
#include "tools/edit/editLevel.h"
#include "tools/edit/runOutcome.h"
#include "tools/edit/tileTexts.h"

namespace {

using namespace termtest;

const fs::path shippedDir = fs::path(GLOZ_SOURCE_DIR) / "levels";

std::string editCommand(const std::string& file) { return quote(GLOZ_EDIT) + " " + quote(file); }

// The editor is up once its checker row shows.
bool editorReady(const Pane& pane) {
    return waitFor([&] {
        const std::string r = pane.row(23);
        return !r.empty() || pane.row(22).rfind("New level", 0) == 0;
    });
}

void saveAndWait(const Pane& pane, const std::string& sayWhat) {
    pane.keys("C-s");
    ASSERT_TRUE(pane.waitSays(sayWhat)) << pane.message();
}

void quitClean(const Pane& pane) {
    pane.keys("C-q");
    const int status = pane.exitStatus();
    EXPECT_EQ(status, 0);
    if (status != 0) {
        std::string all;
        for (const auto& r : pane.screen()) all += r + "\n";
        ADD_FAILURE() << "the editor is still up:\n" << all;
    }
}

TEST(EditorTmux, OpeningAndSavingEveryShippedLevelLeavesItByteForByte) {
    NEED_TMUX();
    for (const auto& entry : fs::directory_iterator(shippedDir)) {
        if (entry.path().extension() != ".glz") continue;
        TempDir dir;
        const std::string name = entry.path().filename().string();
        fs::copy_file(entry.path(), dir.path / name);
        Pane pane(dir.path, editCommand(name));
        ASSERT_TRUE(editorReady(pane)) << name;
        EXPECT_EQ(pane.row(23), "No problems.") << name << ": a shipped level is clean";
        saveAndWait(pane, "Saved " + name + ".");
        EXPECT_EQ(readFile(dir.path / name), readFile(entry.path())) << name;
        quitClean(pane);
    }
}

TEST(EditorTmux, PlacingATileUndoingAndSavingLeavesTheFileByteForByte) {
    NEED_TMUX();
    TempDir dir;
    const fs::path original = shippedDir / "first.glz";
    fs::copy_file(original, dir.path / "first.glz");
    Pane pane(dir.path, editCommand("first.glz"));
    ASSERT_TRUE(editorReady(pane));
    const std::string before = pane.row(4);
    // The cursor starts at line 2, column 2; three down and four right is 5:6,
    // and the diamond placed there steps the cursor on to the right.
    pane.keys("Down Down Down Right Right Right Right d");
    ASSERT_TRUE(pane.waitShows("5:7 ")) << pane.row(22);
    std::string placed = before;
    {
        // Column 6 of the row, counted in glyphs.
        size_t pos = 0;
        for (int i = 0; i < 5; ++i) platform::cp437FromUtf8(placed, pos);
        size_t end = pos;
        platform::cp437FromUtf8(placed, end);
        placed.replace(pos, end - pos, "♦");
    }
    EXPECT_EQ(pane.row(4), placed);
    pane.keys("u");
    ASSERT_TRUE(waitFor([&] { return pane.row(4) == before; })) << pane.row(4);
    EXPECT_TRUE(pane.waitShows("5:6 ")) << "undo goes back to the cell: " << pane.row(22);
    saveAndWait(pane, "Saved first.glz.");
    EXPECT_EQ(readFile(dir.path / "first.glz"), readFile(original));
    // Redone, the change is unsaved again: quitting asks, and n stays.
    pane.keys("y");
    ASSERT_TRUE(waitFor([&] { return pane.row(4) == placed; }));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitSays("Unsaved changes. Quit without saving? (y/n)"));
    pane.keys("n");
    ASSERT_TRUE(pane.waitShows("5:6 ♦ diamond"));
    EXPECT_FALSE(pane.finished());
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitSays("Unsaved changes. Quit without saving? (y/n)"));
    pane.keys("y");
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_EQ(readFile(dir.path / "first.glz"), readFile(original)) << "quitting saved nothing";
}

// The editor draws the map with the game's own cell writer and colour tables:
// its rows look, colours and all, as the game's own screen of the same level.
TEST(EditorTmux, MapLooksAsTheGameShowsIt) {
    NEED_TMUX();
    TempDir dir;
    std::vector<std::string> rows{walls()};
    rows.push_back(room(std::string(35, ' ') + "█¥█"));
    rows.push_back(room(std::string(35, ' ') + "███"));
    // Every tile with a role, on shelves: nothing here moves by itself.
    for (const char* shelf : {"♥♦$§|~►◄▲▼↨░▀■♫☼▒▓", "░░░░░░░░░░░░░░░░░░"}) {
        rows.push_back(room(std::string("  ") + shelf + std::string(18, ' ')));
    }
    while (rows.size() < 18) rows.push_back(room(std::string(38, ' ')));
    rows.push_back(room("   ☺" + std::string(34, ' ')));
    rows.push_back(walls());
    writeLevel(dir.path / "shelf.glz", rows);

    Pane editor(dir.path, editCommand("shelf.glz"));
    ASSERT_TRUE(editorReady(editor));
    ASSERT_EQ(editor.row(23), "No problems.");
    TempDir gameDir;
    fs::copy_file(dir.path / "shelf.glz", gameDir.path / "shelf.glz");
    Pane game(gameDir.path, quote(GLOZ_GAME_PC) + " shelf.glz");
    ASSERT_TRUE(game.waitShows("Gloz 4.0g Beta"));
    const auto mine = editor.colouredScreen();
    const auto theirs = game.colouredScreen();
    // Row 2 holds the maker (a roller there in the game), row 19 the start.
    for (int y : {1, 3, 4, 5, 6, 10, 18, 20}) EXPECT_EQ(mine[y - 1], theirs[y - 1]) << "row " << y;
    EXPECT_NE(mine[3].find("\x1b["), std::string::npos) << "drawn in colour";
    game.keys("Escape");
    quitClean(editor);
}

// A level made from nothing passes the level tool's check exactly when the
// editor showed no message, and the message it showed is the tool's.
TEST(EditorTmux, NewLevelPassesTheCheckExactlyWhenTheEditorShowedNoMessage) {
    NEED_TMUX();
    struct Case {
        const char* what;
        const char* keys;  // from the cursor at 2:2
    };
    const Case cases[] = {
        {"as made", ""},
        {"a start and a maker", "s Right k"},
        {"a start on the top edge, a maker", "Up s Down k"},
        {"two starts and a maker", "s Right s Right k"},
        {"a maker on the left edge", "s Left Left k"},
        {"a start, no maker", "s"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Pane pane(dir.path, editCommand("new.glz"));
        ASSERT_TRUE(editorReady(pane)) << c.what;
        ASSERT_TRUE(pane.waitSays("New level new.glz: not saved yet.")) << c.what;
        if (*c.keys) pane.keys(c.keys);
        pane.keys("C-s");
        ASSERT_TRUE(pane.waitSays("Saved new.glz.")) << c.what;
        // Any key brings the checker's row back.
        pane.keys("Home");
        ASSERT_TRUE(waitFor([&] { return !pane.row(23).empty(); })) << c.what;
        const std::string shown = pane.text()[23] + " " + pane.text()[24];
        const bool noMessage = pane.text()[23] == "No problems.";
        int status = -1;
        const std::string report = run(
            "cd " + quote(dir.path.string()) + " && " + quote(GLOZ_LEVEL_TOOL) + " check new.glz",
            &status);
        EXPECT_EQ(status == 0, noMessage)
            << c.what << "\nshown: " << shown << "\ncheck: " << report;
        if (!noMessage) {
            // "L:C (1 of N) message", the message broken over two rows.
            const size_t close = shown.find(") ");
            ASSERT_NE(close, std::string::npos) << shown;
            std::string words = shown.substr(close + 2);
            std::string firstWords = words.substr(0, words.find(' ', 20));
            EXPECT_NE(report.find(firstWords), std::string::npos)
                << c.what << "\nshown: " << shown << "\ncheck: " << report;
            EXPECT_EQ(report.find("new.glz:" + shown.substr(0, shown.find(' '))), 0u) << report;
        }
        quitClean(pane);
    }
}

TEST(EditorTmux, FailedSaveKeepsTheOldFileAndSaysWhy) {
    NEED_TMUX();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    // No file may grow past 0 blocks: root too is held to that limit.
    Pane pane(dir.path, "(ulimit -f 0; exec " + editCommand("first.glz") + ")");
    ASSERT_TRUE(editorReady(pane));
    pane.keys("d");
    pane.keys("C-s");
    ASSERT_TRUE(pane.waitSays("Not saved: cannot write")) << pane.message();
    EXPECT_TRUE(pane.waitSays("File too large")) << pane.message();
    EXPECT_EQ(readFile(dir.path / "first.glz"), readFile(shippedDir / "first.glz"));
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path))
        files += e.path().filename().string().find(".save-") != std::string::npos;
    EXPECT_EQ(files, 0) << "the temporary file is removed";
    pane.keys("C-q");
    ASSERT_TRUE(pane.waitSays("Unsaved changes. Quit without saving? (y/n)"))
        << "the change is still unsaved";
    pane.keys("y");
    EXPECT_EQ(pane.exitStatus(), 0);
}

TEST(EditorTmux, CtrlCKeepsUnsavedChangesBesideTheLevel) {
    NEED_TMUX();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    Pane pane(dir.path, editCommand("first.glz"));
    ASSERT_TRUE(editorReady(pane));
    pane.keys("Down Right d");
    ASSERT_TRUE(pane.waitShows("3:4 "));
    pane.keys("C-c");
    EXPECT_EQ(pane.exitStatus(), 130);
    EXPECT_TRUE(pane.reportsNoClicks()) << "no mouse reports for the shell";
    EXPECT_EQ(readFile(dir.path / "err"),
              "gloz4-edit: unsaved changes kept in first.glz.unsaved\n");
    EXPECT_EQ(readFile(dir.path / "first.glz"), readFile(shippedDir / "first.glz"));
    std::string expected = readFile(shippedDir / "first.glz");
    expected[2 * 42 + 2] = '\x04';
    EXPECT_EQ(readFile(dir.path / "first.glz.unsaved"), expected);
}

// Sends each key, none for an empty step, 350 ms apart.
void typeSteps(const Pane& pane, std::initializer_list<const char*> steps) {
    for (const char* k : steps) {
        if (*k) pane.keys(k);
        usleep(350'000);
    }
}

// The demo runner's output is the screen shown, row for row.
void expectRunnerShows(const std::string& out, const std::vector<std::string>& shown) {
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    ASSERT_EQ(line, "screen 40x25") << out;
    for (int y = 0; y < 25; ++y) {
        std::getline(in, line);
        EXPECT_TRUE(showsText(shown[static_cast<size_t>(y)], line))
            << "row " << y + 1 << "\nrunner: " << line
            << "\nshown:  " << shown[static_cast<size_t>(y)];
    }
}

// A real game in tmux, recorded, then played by the demo runner: the screen the
// runner ends on is the one the terminal was left showing.
TEST(RecordTmux, RecordedGamePlaysBackToTheSameScreen) {
    NEED_TMUX();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    Pane pane(dir.path, "GLOZ_RECORD=run.keys " + quote(GLOZ_GAME_PC) + " first.glz", 40, 25, true);
    ASSERT_TRUE(pane.waitShows("Gloz 4.0g Beta"));
    // Walks, a climb, a jump, a life given up (and its pause), more walking.
    typeSteps(pane, {"Right", "Right", "Right", "Left", "Up", "Right", "Right", "Space", "Right",
                     "K", "", "", "", "", "", "", "", "Right", "Left"});
    usleep(1'200'000);
    pane.keys("Escape");
    EXPECT_EQ(pane.exitStatus(), 0);
    const std::vector<std::string> shown = pane.screen();

    std::string script = readFile(dir.path / "run.keys");
    ASSERT_FALSE(script.empty());
    // The runner stops before the frame that saw Esc: that frame ended the game
    // before it was shown.
    const size_t esc = script.find(" Esc down\n");
    ASSERT_NE(esc, std::string::npos) << script;
    const size_t lineStart = script.rfind('\n', esc) + 1;
    const int escTick = std::atoi(script.c_str() + lineStart);
    EXPECT_NE(script.find(" K down\n"), std::string::npos) << script;
    script += "end " + std::to_string(escTick) + "\n";
    std::ofstream(dir.path / "replay.keys") << script;

    const std::string out = run("cd " + quote(dir.path.string()) + " && " + quote(GLOZ_DEMO_PC) +
                                " first.glz replay.keys");
    ASSERT_NO_FATAL_FAILURE(expectRunnerShows(out, shown));
    EXPECT_NE(shown[22].find("Lives: 03"), std::string::npos) << "the life given up shows";
}

// The shipped set from the menu: two games, the menu between them. The runner's
// clock stands still in the menu, so the second game's keys still meet the
// frames they met. Both runs start without a gloz.cfg.
TEST(RecordTmux, MenuAndTwoGamesPlayBackToTheSameScreen) {
    NEED_TMUX();
    TempDir recordDir;
    TempDir replayDir;
    for (const TempDir* d : {&recordDir, &replayDir}) {
        for (const auto& entry : fs::directory_iterator(shippedDir))
            if (entry.path().extension() == ".glz" || entry.path().filename() == "gloz.dat")
                fs::copy_file(entry.path(), d->path / entry.path().filename());
    }
    Pane pane(recordDir.path, "GLOZ_RECORD=run.keys " + quote(GLOZ_GAME_PC), 40, 25, true);
    ASSERT_TRUE(pane.waitShows("Press SPACE to play!"));
    typeSteps(pane,
              {"l",     "", "Space", "",      "Right", "Right", "Up",     "K",      "", "",  "",
               "",      "", "",      "",      "Left",  "",      "Escape", "",       "", "l", "",
               "Space", "", "Right", "Space", "Left",  "",      "",       "Escape", "", ""});
    // The menu shows the list's third name with a capital, as it shows every name.
    std::istringstream list(readFile(shippedDir / "gloz.dat"));
    std::string third;
    for (int i = 0; i < 3; ++i) std::getline(list, third);
    if (!third.empty() && third.back() == '\r') third.pop_back();
    ASSERT_FALSE(third.empty());
    third[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(third[0])));
    ASSERT_TRUE(pane.waitShows("L - Level: " + third)) << "the second game was on the third level";
    const std::vector<std::string> shown = pane.screen();
    const std::string script = readFile(recordDir.path / "run.keys");
    EXPECT_NE(script.find("menu Space\n"), std::string::npos) << script;
    std::ofstream(replayDir.path / "run.keys") << script;

    const std::string out =
        run("cd " + quote(replayDir.path.string()) + " && " + quote(GLOZ_DEMO_PC) + " run.keys");
    ASSERT_NO_FATAL_FAILURE(expectRunnerShows(out, shown));
}

TEST(RecordTmux, AScriptThatCannotBeWrittenIsRefusedBeforeTheTerminalIsTaken) {
    NEED_TMUX();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    Pane pane(dir.path, "GLOZ_RECORD=nosuch/run.keys " + quote(GLOZ_GAME_PC) + " first.glz");
    EXPECT_EQ(pane.exitStatus(), 1);
    EXPECT_EQ(readFile(dir.path / "err"),
              "GLOZ_RECORD: cannot write nosuch/run.keys: No such file or directory\n");
}

// Gloz one step left of the exit of a level without diamonds, the maker walled
// in; or the exit walled in too, where nothing reaches it.
std::vector<std::string> oneStepLevel(bool exitWalledIn) {
    std::vector<std::string> rows{walls()};
    rows.push_back(room(std::string(32, ' ') + (exitWalledIn ? "█§█" : "███") + "█¥█"));
    rows.push_back(room(std::string(32, ' ') + "██████"));
    for (int y = 3; y < 18; ++y) rows.push_back(room(std::string(38, ' ')));
    rows.push_back(room("   ☺" + std::string(exitWalledIn ? " " : "§") + std::string(33, ' ')));
    rows.push_back(walls());
    return rows;
}

TEST(EditorTmux, TestRunThatWinsKeepsItsKeysAsAProof) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "step.glz", oneStepLevel(false));
    Pane pane(dir.path, editCommand("step.glz"));
    ASSERT_TRUE(editorReady(pane));
    pane.keys("t");
    ASSERT_TRUE(pane.waitShows("Gloz 4.0g Beta")) << "the game runs in the same terminal";
    pane.keys("Right");
    // As many frames as the game played before the key came: the kept keys win
    // in that many and no fewer.
    int frames = 0;
    ASSERT_TRUE(waitFor([&] {
        const std::string m = pane.message();
        const std::string head = "A win! Test run won in ";
        const std::string tail = " Keep the keys as ./proofs/step.keys? (y/n)";
        if (m.rfind(head, 0) != 0 || m.size() < head.size() + tail.size() ||
            m.compare(m.size() - tail.size(), tail.size(), tail) != 0)
            return false;
        const std::string count = m.substr(head.size(), m.size() - tail.size() - head.size());
        frames = std::atoi(count.c_str());
        return count == std::to_string(frames) + (frames == 1 ? " frame." : " frames.");
    })) << pane.message();
    ASSERT_GE(frames, 1);
    pane.keys("y");
    ASSERT_TRUE(pane.waitSays("Kept ./proofs/step.keys."));
    EXPECT_TRUE(pane.shows("No problems.") || pane.row(0).find("█") == 0) << "the editor is back";
    // A second win offers to replace the proof.
    pane.keys("t");
    ASSERT_TRUE(pane.waitShows("Gloz 4.0g Beta"));
    pane.keys("Right");
    ASSERT_TRUE(pane.waitSays("Replace ./proofs/step.keys with these keys? (y/n)"))
        << pane.message();
    ASSERT_EQ(pane.message().rfind("A win! Test run won in ", 0), 0u) << pane.message();
    pane.keys("n");
    ASSERT_TRUE(waitFor([&] {
        const std::string m = pane.message();
        return m.rfind("A win! Test run won in ", 0) == 0 && m.find("Replace") == std::string::npos;
    })) << pane.message();
    const std::string proof = readFile(dir.path / "proofs" / "step.keys");
    EXPECT_NE(proof.find(" Right down\n"), std::string::npos) << proof;
    const std::string out = run("cd " + quote(dir.path.string()) + " && " + quote(GLOZ_DEMO_PC) +
                                " step.glz proofs/step.keys");
    EXPECT_EQ(out.rfind("Can't load: [NOT_FOUND]\n", 0), 0u) << "the proof takes the exit:\n"
                                                             << out;
    for (int end : {frames, frames - 1}) {
        std::ofstream(dir.path / "cut.keys") << scriptEndingAt(proof, end);
        const std::string cut = run("cd " + quote(dir.path.string()) + " && " +
                                    quote(GLOZ_DEMO_PC) + " step.glz cut.keys");
        EXPECT_EQ(cut.rfind("Can't load: [NOT_FOUND]\n", 0) == 0, end == frames)
            << "stopped before the frame at tick " << end << ":\n"
            << cut;
    }
    quitClean(pane);
}

TEST(EditorTmux, TestRunWithoutAWinOffersNothing) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "step.glz", oneStepLevel(true));
    Pane pane(dir.path, editCommand("step.glz"));
    ASSERT_TRUE(editorReady(pane));
    pane.keys("t");
    ASSERT_TRUE(pane.waitShows("Gloz 4.0g Beta"));
    pane.keys("Right");
    usleep(300'000);
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitSays("Test run ended by Esc. No win to keep.")) << pane.message();
    EXPECT_FALSE(fs::exists(dir.path / "proofs"));
    quitClean(pane);
}

TEST(EditorTmux, SolverTellsTheLengthOfAWinOrThatNoneWasFound) {
    NEED_TMUX();
    struct Case {
        bool walledOff;
        const char* says;
    };
    for (const Case& c :
         {Case{false, "A win in 1 frame."}, Case{true, "No win: not found within the limit."}}) {
        TempDir dir;
        writeLevel(dir.path / "step.glz", oneStepLevel(c.walledOff));
        Pane pane(dir.path, editCommand("step.glz"));
        ASSERT_TRUE(editorReady(pane));
        pane.keys("?");
        ASSERT_TRUE(pane.waitSays(c.says, 40000)) << pane.message();
        if (!c.walledOff) {
            ASSERT_TRUE(pane.waitSays("Keep the keys as ./proofs/step.keys?"));
            pane.keys("n");
            ASSERT_TRUE(waitFor([&] { return pane.message() == c.says; })) << pane.message();
        }
        quitClean(pane);
        EXPECT_FALSE(fs::exists(dir.path / "proofs"));
    }
}

// A press of the mouse's main button, as a terminal reports it (SGR form).
std::string clickAt(int col, int row) {
    return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "M\x1b[<0;" +
           std::to_string(col) + ";" + std::to_string(row) + "m";
}

TEST(EditorTmux, AClickOnTheMapPlacesThePensTileThereAndMovesTheCursor) {
    NEED_TMUX();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    Pane pane(dir.path, editCommand("first.glz"));
    ASSERT_TRUE(editorReady(pane));
    ASSERT_TRUE(waitFor([&] { return pane.reportsClicks(); }))
        << "the editor asks for mouse reports";
    struct Case {
        int col, row;
        const char* line;  // the start of the cursor's line
    };
    // The pane is 40 x 25: a map cell is one terminal cell. The pen starts as a wall.
    for (const Case& c :
         {Case{10, 7, "7:10 █ wall"}, Case{40, 20, "20:40 █"}, Case{1, 1, "1:1 █"}}) {
        pane.bytes(clickAt(c.col, c.row));
        ASSERT_TRUE(waitFor([&] { return pane.row(22).rfind(c.line, 0) == 0; }))
            << c.line << ": " << pane.row(22);
    }
    // The palette's row 22, column 5 is the spring: the pen from now on. The
    // message rows take no click; a key after the clicks still acts at the cursor.
    pane.bytes(clickAt(5, 22) + clickAt(20, 25));
    ASSERT_TRUE(waitFor([&] { return pane.row(21).find("↨→") != std::string::npos; }))
        << pane.row(21);
    pane.keys("Right");
    ASSERT_TRUE(pane.waitShows("1:2 ")) << pane.row(22);
    pane.keys("d");
    ASSERT_TRUE(pane.waitShows("1:3 ")) << pane.row(22);
    pane.keys("u");
    ASSERT_TRUE(pane.waitShows("1:2 █")) << pane.row(22);
    pane.keys("u");
    ASSERT_TRUE(pane.waitShows("7:10   empty")) << pane.row(22);
    // The pen is the tile a key placed last, a palette click's or not.
    pane.bytes(clickAt(12, 8));
    ASSERT_TRUE(pane.waitShows("8:12 ♦ diamond")) << pane.row(22);
    pane.bytes(clickAt(5, 22) + clickAt(13, 8));
    ASSERT_TRUE(pane.waitShows("8:13 ↨ spring")) << pane.row(22);
    pane.keys("C-s");
    ASSERT_TRUE(pane.waitSays("Saved first.glz."));
    std::string expected = readFile(shippedDir / "first.glz");
    expected[7 * 42 + 11] = static_cast<char>(tileDiamond);
    expected[7 * 42 + 12] = static_cast<char>(tileSpring);
    EXPECT_EQ(readFile(dir.path / "first.glz"), expected);
    quitClean(pane);
}

TEST(EditorTmux, MouseReportsAreOffWhileTheGamePlaysAndWhenTheEditorEnds) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "step.glz", oneStepLevel(true));
    Pane pane(dir.path, editCommand("step.glz"));
    ASSERT_TRUE(editorReady(pane));
    ASSERT_TRUE(waitFor([&] { return pane.reportsClicks(); }));
    pane.keys("t");
    ASSERT_TRUE(pane.waitShows("Gloz 4.0g Beta"));
    EXPECT_TRUE(pane.reportsNoClicks()) << "the game gets no reports";
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitSays("Test run ended by Esc. No win to keep."));
    ASSERT_TRUE(waitFor([&] { return pane.reportsClicks(); }))
        << "back in the editor, clicks count again";
    pane.bytes(clickAt(3, 4));
    ASSERT_TRUE(waitFor([&] { return pane.row(22).rfind("4:3 █", 0) == 0; })) << pane.row(22);
    pane.keys("C-q");
    ASSERT_TRUE(pane.waitSays("Unsaved changes. Quit without saving? (y/n)"))
        << "the click placed a wall";
    pane.keys("y");
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_TRUE(pane.reportsNoClicks()) << "the shell gets its terminal back";
}

// Keystrokes to place the tiles where want differs from a new level one at a
// time, as the editor did before painting: to each cell in reading order by
// the arrows, then its key.
int tileByTileKeys(const std::string& want) {
    const std::string fresh = edit::bytesOfGrid(edit::newGrid());
    int keys = 0;
    int x = 1;
    int y = 1;
    for (int cy = 0; cy < 20; ++cy)
        for (int cx = 0; cx < 40; ++cx) {
            const size_t at = static_cast<size_t>(cy * 42 + cx);
            if (want[at] == fresh[at]) continue;
            keys += std::abs(cx - x) + std::abs(cy - y) + 1;
            x = cx;
            y = cy;
        }
    return keys + 1;  // and Ctrl-S
}

// Three floors, two ladders, a start, a diamond, a maker and the exit, from a
// new level by marked blocks, a line and painting keys.
TEST(EditorTmux, ShapesAndPaintingBuildALevelInAQuarterOfTheKeys) {
    NEED_TMUX();
    TempDir dir;
    const std::string fixture =
        readFile(fs::path(GLOZ_SOURCE_DIR) / "tools/edit/tests/levels/floors.glz");
    ASSERT_EQ(fixture.size(), 20u * 42u);
    Pane pane(dir.path, editCommand("floors.glz"));
    ASSERT_TRUE(editorReady(pane));
    const std::vector<std::vector<std::string>> steps = {
        // The floors: each row marked from edge to edge and filled with walls.
        {"Down", "Down", "Down", "Down", "Home", "Enter", "End", "F"},
        {"Down", "Down", "Down", "Down", "Down", "Enter", "Home", "F"},
        {"Down", "Down", "Down", "Down", "Down", "Enter", "End", "F"},
        // A ladder down through every floor: one, then a line of them.
        {"Left", "Left", "Left", "Left", "Left", "Left", "Left",  "Left",  "Left", "PPage",
         "Down", "Down", "Down", "Down", "Down", "l",    "Enter", "NPage", "Up",   "L"},
        // A ladder from the top to the first floor, painted downwards.
        {"PPage", "Home", "Right", "Right", "Right", "Down", "l", "l", "l", "l", "l", "l", "l", "l",
         "l"},
        // The start, the diamond, the maker, the exit: painted, each stepping on.
        {"NPage", "Up", "Left", "s"},
        {"End", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "d"},
        {"PPage", "Down", "End", "Left", "Left", "k"},
        {"Home", "Down", "Down", "Down", "Right", "x"},
        {"C-s"},
    };
    int keys = 0;
    for (const auto& step : steps) {
        std::string line;
        for (const std::string& k : step) line += " " + k;
        pane.keys(line);
        keys += static_cast<int>(step.size());
    }
    ASSERT_TRUE(pane.waitSays("Saved floors.glz.")) << pane.message();
    const std::string made = readFile(dir.path / "floors.glz");
    EXPECT_EQ(made, fixture);
    if (made != fixture) {
        std::string all;
        for (const auto& r : pane.screen()) all += r + "\n";
        ADD_FAILURE() << "the editor shows:\n" << all;
    }
    const int byTile = tileByTileKeys(fixture);
    EXPECT_LE(keys * 4, byTile) << keys << " keys with shapes, " << byTile << " tile by tile";
    quitClean(pane);
}

// Mark, copy, paste: the paste shows where it lands before it lands, lands
// there, and a single undo takes the whole of it back.
TEST(EditorTmux, APasteShowsWhereItLandsAndOneUndoTakesItBack) {
    NEED_TMUX();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    Pane pane(dir.path, editCommand("first.glz"));
    ASSERT_TRUE(editorReady(pane));
    // Two rows of three, from 2:2: money, diamond, heart over three walls.
    pane.keys("m d h Down Left Left Left");
    pane.keys("Enter Up Right Right C");
    ASSERT_TRUE(pane.waitSays("Copied 3x2: P pastes it.")) << pane.message();
    // The text alone: the preview stands on a colour of its own.
    const std::vector<std::string> before = pane.text();
    pane.keys("Down Down Down Down Down Down Right Right Right Right P");
    ASSERT_TRUE(pane.waitSays("Paste 3x2 at 8:6:")) << pane.message();
    // A row's cells; tmux leaves off the blanks at a row's end.
    auto cells = [](std::string row, int col, int n) {
        row += std::string(40, ' ');
        size_t pos = 0;
        for (int i = 1; i < col; ++i) platform::cp437FromUtf8(row, pos);
        size_t end = pos;
        for (int i = 0; i < n; ++i) platform::cp437FromUtf8(row, end);
        return row.substr(pos, end - pos);
    };
    const std::vector<std::string> shown = pane.text();
    EXPECT_EQ(cells(shown[7], 6, 3), "$♦♥") << shown[7];
    EXPECT_EQ(cells(shown[8], 6, 3), cells(before[2], 2, 3)) << shown[8];
    EXPECT_EQ(readFile(dir.path / "first.glz"), readFile(shippedDir / "first.glz"));
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitShows("8:6 $ money")) << pane.row(22);
    pane.keys("C-s");
    ASSERT_TRUE(pane.waitSays("Saved first.glz."));
    std::string expected = readFile(shippedDir / "first.glz");
    const std::string original = expected;
    for (int i = 0; i < 3; ++i) {
        expected[1 * 42 + 1 + i] = "\x24\x04\x03"[i];
        expected[7 * 42 + 5 + i] = "\x24\x04\x03"[i];
        expected[8 * 42 + 5 + i] = original[2 * 42 + 1 + i];
    }
    EXPECT_EQ(readFile(dir.path / "first.glz"), expected);
    pane.keys("u C-s");
    ASSERT_TRUE(pane.waitSays("Saved first.glz."));
    for (int i = 0; i < 3; ++i) {
        expected[7 * 42 + 5 + i] = original[7 * 42 + 5 + i];
        expected[8 * 42 + 5 + i] = original[8 * 42 + 5 + i];
    }
    EXPECT_EQ(readFile(dir.path / "first.glz"), expected) << "one undo, the whole paste";
    quitClean(pane);
}

// The editor's own words on a test run of a level the game refuses, and the
// solver's key on a level the checker refuses.
TEST(EditorTmux, ALevelWithoutAMakerIsRefusedInTheEditorsWords) {
    NEED_TMUX();
    TempDir dir;
    std::vector<std::string> rows{walls()};
    for (int y = 1; y < 19; ++y) rows.push_back(room(std::string(38, ' ')));
    rows[18] = room("   ☺" + std::string(34, ' '));
    rows.push_back(walls());
    writeLevel(dir.path / "bare.glz", rows);
    Pane pane(dir.path, editCommand("bare.glz"));
    ASSERT_TRUE(editorReady(pane));
    pane.keys("t");
    ASSERT_TRUE(pane.waitSays("Test run lost: Not enough makers! No win to keep."))
        << pane.message();
    pane.keys("?");
    int status = -1;
    const std::string report =
        run("cd " + quote(dir.path.string()) + " && " + quote(GLOZ_LEVEL_TOOL) + " check bare.glz",
            &status);
    ASSERT_NE(status, 0) << report;
    // "bare.glz:L:C: message": the first problem, as the checker names it.
    const std::string first = report.substr(0, report.find('\n'));
    const size_t colon = first.find(':', first.find(':', first.find(':') + 1) + 1);
    ASSERT_NE(colon, std::string::npos) << report;
    const std::string where = first.substr(first.find(':') + 1, colon - first.find(':') - 1);
    std::string words = first.substr(colon + 1);
    while (!words.empty() && words[0] == ' ') words.erase(0, 1);
    ASSERT_TRUE(pane.waitSays("Not playable as it stands: " + where + " " +
                              words.substr(0, words.find(' ', 12))))
        << pane.message() << "\n"
        << report;
    EXPECT_FALSE(pane.message().find("Looking for a win") != std::string::npos);
    quitClean(pane);
}

// In the terminal too: a drag reported with the main button held paints every
// cell it crosses, as one undo step; a right click takes the tile under it.
TEST(EditorTmux, ADragPaintsAndARightClickPicksTheTile) {
    NEED_TMUX();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    Pane pane(dir.path, editCommand("first.glz"));
    ASSERT_TRUE(editorReady(pane));
    ASSERT_TRUE(waitFor([&] { return pane.reportsClicks(); }));
    auto report = [](int button, int col, int row, char end) {
        return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
               std::to_string(row) + end;
    };
    // Money at 2:2 and a wire after it, the pen a wire; then a right click on the
    // money makes it the pen.
    pane.keys("m w");
    pane.bytes(report(2, 2, 2, 'M') + report(2, 2, 2, 'm'));
    // From 7:3 to 7:9, with a report for a cell skipped on the way.
    std::string drag = report(0, 3, 7, 'M');
    for (int col : {4, 5, 7, 8, 9}) drag += report(32, col, 7, 'M');
    drag += report(0, 9, 7, 'm');
    pane.bytes(drag);
    ASSERT_TRUE(pane.waitShows("7:9 $ money")) << pane.row(22);
    pane.keys("C-s");
    ASSERT_TRUE(pane.waitSays("Saved first.glz."));
    std::string expected = readFile(shippedDir / "first.glz");
    expected[1 * 42 + 1] = '$';
    expected[1 * 42 + 2] = static_cast<char>(tileWire);
    const std::string placed = expected;
    for (int x = 2; x < 9; ++x) expected[static_cast<size_t>(6 * 42 + x)] = '$';
    EXPECT_EQ(readFile(dir.path / "first.glz"), expected) << "every cell from 7:3 to 7:9";
    pane.keys("u C-s");
    EXPECT_TRUE(waitFor([&] { return readFile(dir.path / "first.glz") == placed; }))
        << "one undo took the whole stroke";
    quitClean(pane);
}

// a turns the stepping on after a tile key off and on again; the arrow beside
// the palette says which.
TEST(EditorTmux, TheStepKeyTurnsSteppingOffAndOn) {
    NEED_TMUX();
    TempDir dir;
    Pane pane(dir.path, editCommand("new.glz"));
    ASSERT_TRUE(editorReady(pane));
    ASSERT_TRUE(waitFor([&] { return pane.row(21).find("█→") != std::string::npos; }))
        << pane.row(21);
    pane.keys("a");
    ASSERT_TRUE(waitFor([&] { return pane.row(21).find("█-") != std::string::npos; }))
        << pane.row(21);
    pane.keys("d");
    ASSERT_TRUE(pane.waitShows("2:2 ♦ diamond")) << pane.row(22);
    pane.keys("a Down m");
    ASSERT_TRUE(waitFor([&] { return pane.row(21).find("$↓") != std::string::npos; }))
        << pane.row(21);
    ASSERT_TRUE(pane.waitShows("4:2 ")) << "placed at 3:2, stepped down: " << pane.row(22);
    pane.keys("C-q");
    ASSERT_TRUE(pane.waitSays("Unsaved changes. Quit without saving? (y/n)"));
    pane.keys("y");
    EXPECT_EQ(pane.exitStatus(), 0);
}

// F1 shows every tile of the palette with its name and what it does, in pages.
TEST(EditorTmux, F1ShowsEveryTileWithWhatItDoesInPlay) {
    NEED_TMUX();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    Pane pane(dir.path, editCommand("first.glz"));
    ASSERT_TRUE(editorReady(pane));
    pane.keys("F1");
    std::string seen;
    // The text alone: the title and the last row stand on blue.
    for (int page = 1; page <= 5; ++page) {
        ASSERT_TRUE(waitFor([&] {
            return pane.text()[0].find("help " + std::to_string(page) + " of 5") !=
                   std::string::npos;
        })) << pane.text()[0];
        for (const auto& r : pane.text()) seen += r + "\n";
        pane.keys("Space");
    }
    for (int i = 0; i < edit::numPaletteTiles; ++i) {
        const edit::TileInfo& t = edit::paletteTiles[i];
        EXPECT_NE(seen.find(std::string(" ") + t.name + "\n"), std::string::npos) << t.name;
        const std::string text = edit::tilePlayText(t.code);
        EXPECT_NE(seen.find(text.substr(0, 20)), std::string::npos) << t.name;
    }
    EXPECT_NE(seen.find("Mouse: a click places the pen's tile"), std::string::npos);
    ASSERT_TRUE(pane.waitShows("No problems.")) << "any key on the last page goes back";
    quitClean(pane);
}

}  // namespace

namespace {

using namespace termtest;

// The folders of test runs in tmp, by name.
std::vector<std::string> runFolders(const fs::path& tmp) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("gloz4-edit-", 0) == 0)
            names.push_back(e.path().filename().string());
    return names;
}

// The terminal closed under the editor, while it edits and while a test run
// plays: the hang-up keeps the edit; the test run's folder, left behind then, is
// cleared by the next test run.
TEST(EditorTmux, ClosingTheTerminalKeepsTheEditAndTheNextRunClearsWhatWasLeft) {
    NEED_TMUX();
    TempDir tmp;
    for (const bool inTestRun : {false, true}) {
        SCOPED_TRACE(inTestRun ? "during a test run" : "while editing");
        TempDir dir;
        writeLevel(dir.path / "step.glz", oneStepLevel(true));
        {
            Pane pane(dir.path,
                      "TMPDIR=" + quote(tmp.path.string()) + " " + editCommand("step.glz"));
            ASSERT_TRUE(editorReady(pane));
            pane.keys("Down d Up");
            ASSERT_TRUE(pane.waitShows("3:2 ♦ diamond")) << pane.row(22);
            if (inTestRun) {
                pane.keys("t");
                ASSERT_TRUE(pane.waitShows("Gloz 4.0g Beta"));
            }
            run(pane.tmux() + " kill-server");
            EXPECT_TRUE(waitFor([&] { return fs::exists(dir.path / "step.glz.unsaved"); }));
        }
        std::string expected = readFile(dir.path / "step.glz");
        expected[2 * 42 + 1] = '\x04';
        EXPECT_EQ(readFile(dir.path / "step.glz.unsaved"), expected);
    }
    // The run cut off left its folder; the editor that made it is gone.
    const std::vector<std::string> left = runFolders(tmp.path);
    ASSERT_EQ(left.size(), 1u);
    const pid_t gone = std::atoi(left[0].c_str() + std::string("gloz4-edit-").size());
    ASSERT_GT(gone, 0) << left[0];
    ASSERT_TRUE(waitFor([&] { return kill(gone, 0) != 0; })) << "the editor has ended";
    TempDir dir;
    writeLevel(dir.path / "step.glz", oneStepLevel(true));
    Pane pane(dir.path, "TMPDIR=" + quote(tmp.path.string()) + " " + editCommand("step.glz"));
    ASSERT_TRUE(editorReady(pane));
    pane.keys("t");
    ASSERT_TRUE(pane.waitShows("Gloz 4.0g Beta"));
    const std::vector<std::string> now = runFolders(tmp.path);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], left[0]) << "the stale one is gone, the new one is there";
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitSays("Test run ended by Esc. No win to keep."));
    EXPECT_TRUE(runFolders(tmp.path).empty());
    quitClean(pane);
}

}  // namespace
