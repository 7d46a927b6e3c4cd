// gloz4-level check: every problem of a level at its line and column.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/level/tests/levelFixtures.h"
#include "tools/level/tests/toolRun.h"

namespace {

using fixtures::cleanRows;
using fixtures::levelFile;
using fixtures::setTile;
using Rows = std::vector<std::string>;

// Line and column count from 1, as in setTile, so a case can be read against the tile it changes.
// A problem of the whole level, such as a missing start tile or maker, is expected at 1:1.
struct Expected {
    int line;
    int column;
    std::string words;  // a part of the message that names the problem
};

struct Case {
    const char* name;
    // A function instead of ready bytes, so the level is built inside the loop that runs the cases
    // and a failure while building it shows up under the case's name.
    std::function<std::string()> bytes;
    // In the order check must print them, since expectProblems compares line by line.
    std::vector<Expected> problems;
};

// The level with one tile changed.
std::string withTile(int line, int column, unsigned char code) {
    // cleanRows builds new rows at each call, so a change made for one case cannot leak into
    // another.
    Rows rows = cleanRows();
    setTile(rows, line, column, code);
    return levelFile(rows);
}

// The level with two tiles changed.
std::string withTiles(int line1, int column1, unsigned char code1, int line2, int column2,
                      unsigned char code2) {
    Rows rows = cleanRows();
    // Callers give the upper tile first and the edge tile below it second, because whether dirt or
    // wire on an edge is a problem depends on what lies over it.
    setTile(rows, line1, column1, code1);
    setTile(rows, line2, column2, code2);
    return levelFile(rows);
}

class Check : public toolRun::LevelToolTest {
protected:
    // Runs check on one file and compares each reported problem with the expected ones.
    void expectProblems(const std::string& bytes, const std::vector<Expected>& expected) {
        // The name is both what check is given and what it must print in front of each problem.
        std::string name = file("level.glz", bytes);
        toolRun::Result r = run({"check", name});
        // Problems are the result of check, not an error of the run: they go to standard output
        // with exit code 1, and standard error stays empty either way.
        EXPECT_EQ(r.exitCode, expected.empty() ? 0 : 1);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> lines = toolRun::outputLines(r.out);
        // The counts must agree before the loop indexes lines. A failed ASSERT leaves this helper
        // only, so a caller that loops over cases still runs the next one.
        ASSERT_EQ(lines.size(), expected.size()) << r.out;
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string where = name + ":" + std::to_string(expected[i].line) + ":" +
                                std::to_string(expected[i].column) + ": ";
            // Taking the substring from 0 is fine even when the line is shorter than the place: it
            // gives what there is, and the comparison fails instead of throwing.
            EXPECT_EQ(lines[i].substr(0, where.size()), where) << lines[i];
            // Only the telling phrase is compared, so the rest of a message can be reworded
            // without touching the tables.
            EXPECT_NE(lines[i].find(expected[i].words), std::string::npos)
                << lines[i] << "\n  should say: " << expected[i].words;
        }
    }
};

TEST_F(Check, FixtureRowsAreFortyTiles) {
    Rows rows = cleanRows();
    // The offsets and columns in the cases below are worked out from 20 lines of 40 tiles, so a
    // fixture of another shape would make them point at the wrong tiles.
    ASSERT_EQ(rows.size(), 20u);
    for (const auto& r : rows) EXPECT_EQ(r.size(), 40u);
}

// The ground for the other tests: a problem in the untouched fixture would turn up as an extra
// line in the broken cases too.
TEST_F(Check, CleanLevelPrintsNothing) { expectProblems(levelFile(cleanRows()), {}); }

// Each broken fixture, with every problem it must give.
TEST_F(Check, BrokenLevelsGiveEachProblemAtItsLineAndColumn) {
    // Of two start tiles the later in file order is reported and the earlier is named. A start
    // added at 5:20 therefore makes the fixture's own at 19:3 the surplus one, while a start added
    // at 20:15 is itself surplus. Tiles changed alone in the bottom row at column 15 lie under an
    // empty tile of the fixture, which is why the "under empty" cases need no second change.
    const std::vector<Case> cases = {
        {"nineteen lines",
         [] {
             Rows r = cleanRows();
             // Nineteen whole lines remain, so the problem stands at 20:1, where the missing line
             // would begin.
             r.pop_back();
             return levelFile(r);
         },
         {{20, 1, "ends after 19 lines"}}},
        {"twenty-one lines",
         [] {
             Rows r = cleanRows();
             // The extra line is a copy of the bottom wall, so nothing but its being there can be
             // reported.
             r.push_back(r.back());
             return levelFile(r);
         },
         {{21, 1, "after line 20"}}},
        {"Ctrl-Z after the last line",
         [] { return levelFile(cleanRows()) + "\x1A"; },
         {{21, 1, "after line 20"}}},
        {"empty file",
         [] { return std::string(); },
         {{1, 1, "ends after 0 lines"}, {1, 1, "no start tile"}, {1, 1, "no maker"}}},
        {"line of 39 tiles",
         [] {
             Rows r = cleanRows();
             r[4].pop_back();
             return levelFile(r);
         },
         {{5, 40, "39 tiles"}}},
        {"line of 41 tiles",
         [] {
             Rows r = cleanRows();
             // The added tile is the 41st, and the place reported is that first surplus column.
             r[4] += ' ';
             return levelFile(r);
         },
         {{5, 41, "41 tiles"}}},
        {"lone CR inside a line", [] { return withTile(7, 10, 13); }, {{7, 10, "code 13"}}},
        {"lone CR as the last tile", [] { return withTile(7, 40, 13); }, {{7, 40, "code 13"}}},
        {"Ctrl-Z inside a line", [] { return withTile(8, 12, 26); }, {{8, 12, "code 26"}}},
        {"LF alone",
         [] {
             std::string b = levelFile(cleanRows());
             return b.erase(2 * 42 + 40, 1);  // the CR of line 3
         },
         {{3, 41, "LF alone"}}},
        {"no last line end",
         [] {
             std::string b = levelFile(cleanRows());
             b.resize(b.size() - 2);
             return b;
         },
         {{20, 41, "no line end"}}},
        {"CR without LF at the end",
         [] {
             std::string b = levelFile(cleanRows());
             // Cuts the LF only, which leaves a CR as the last byte of the file.
             b.pop_back();
             return b;
         },
         {{20, 41, "CR without LF"}}},
        {"no start tile", [] { return withTile(19, 3, ' '); }, {{1, 1, "no start tile"}}},
        {"two start tiles", [] { return withTile(5, 20, 1); }, {{19, 3, "first is at 5:20"}}},
        {"no maker", [] { return withTile(2, 6, ' '); }, {{1, 1, "no maker"}}},
        {"33 makers",
         [] {
             Rows r = cleanRows();
             for (int c = 2; c <= 33; ++c) setTile(r, 3, c, 157);
             return levelFile(r);
         },
         {{3, 33, "maker 33"}}},
        {"34 makers",
         [] {
             Rows r = cleanRows();
             // One more than the case above: each maker past the 32nd gets its own problem, not
             // one for the lot.
             for (int c = 2; c <= 34; ++c) setTile(r, 3, c, 157);
             return levelFile(r);
         },
         {{3, 33, "maker 33"}, {3, 34, "maker 34"}}},
        // Top row: Gloz can be in these, and Up, a jump or the arrow takes him out.
        {"top: empty", [] { return withTile(1, 15, 32); }, {{1, 15, "top edge"}}},
        {"top: ladder", [] { return withTile(1, 15, 124); }, {{1, 15, "top edge"}}},
        {"top: rope", [] { return withTile(1, 15, 126); }, {{1, 15, "top edge"}}},
        {"top: heart", [] { return withTile(1, 15, 3); }, {{1, 15, "top edge"}}},
        {"top: diamond", [] { return withTile(1, 15, 4); }, {{1, 15, "top edge"}}},
        {"top: money", [] { return withTile(1, 15, 36); }, {{1, 15, "top edge"}}},
        {"top: arrow up", [] { return withTile(1, 15, 30); }, {{1, 15, "top edge"}}},
        {"top: start tile",
         [] { return withTile(1, 15, 1); },
         {{1, 15, "top edge"}, {19, 3, "first is at 1:15"}}},
        {"top: right end", [] { return withTile(1, 40, 32); }, {{1, 40, "top edge"}}},
        // Bottom row: Gloz falls or steps down, rollers fall, drop and are born.
        {"bottom: empty", [] { return withTile(20, 15, 32); }, {{20, 15, "bottom edge"}}},
        {"bottom: ladder", [] { return withTile(20, 15, 124); }, {{20, 15, "bottom edge"}}},
        {"bottom: rope", [] { return withTile(20, 15, 126); }, {{20, 15, "bottom edge"}}},
        {"bottom: heart", [] { return withTile(20, 15, 3); }, {{20, 15, "bottom edge"}}},
        {"bottom: diamond", [] { return withTile(20, 15, 4); }, {{20, 15, "bottom edge"}}},
        {"bottom: money", [] { return withTile(20, 15, 36); }, {{20, 15, "bottom edge"}}},
        {"bottom: arrow down", [] { return withTile(20, 15, 31); }, {{20, 15, "bottom edge"}}},
        {"bottom: maker", [] { return withTile(20, 15, 157); }, {{20, 15, "bottom edge"}}},
        {"bottom: start tile",
         [] { return withTile(20, 15, 1); },
         {{20, 15, "first is at 19:3"}, {20, 15, "bottom edge"}}},
        {"bottom: dirt under empty", [] { return withTile(20, 15, 176); }, {{20, 15, "dig"}}},
        {"bottom: dirt under arrow down",
         [] { return withTiles(19, 15, 31, 20, 15, 176); },
         {{20, 15, "dig"}}},
        {"bottom: dirt under rope",
         [] { return withTiles(19, 15, 126, 20, 15, 176); },
         {{20, 15, "dig"}}},
        {"bottom: dirt under ladder",
         [] { return withTiles(19, 15, 124, 20, 15, 176); },
         {{20, 15, "dig"}}},
        {"bottom: dirt under dirt",
         [] { return withTiles(19, 15, 176, 20, 15, 176); },
         {{20, 15, "dig"}}},
        {"bottom: dirt under wire",
         [] { return withTiles(19, 15, 223, 20, 15, 176); },
         {{20, 15, "dig"}}},
        {"bottom: wire under empty", [] { return withTile(20, 15, 223); }, {{20, 15, "breaks"}}},
        {"bottom: wire under ladder",
         [] { return withTiles(19, 15, 124, 20, 15, 223); },
         {{20, 15, "breaks"}}},
        {"bottom: wire under dirt",
         [] { return withTiles(19, 15, 176, 20, 15, 223); },
         {{20, 15, "breaks"}}},
        // Left column: Gloz steps, jumps or is carried left; rollers roll left.
        {"left: empty", [] { return withTile(10, 1, 32); }, {{10, 1, "left edge"}}},
        {"left: ladder", [] { return withTile(10, 1, 124); }, {{10, 1, "left edge"}}},
        {"left: rope", [] { return withTile(10, 1, 126); }, {{10, 1, "left edge"}}},
        {"left: heart", [] { return withTile(10, 1, 3); }, {{10, 1, "left edge"}}},
        {"left: diamond", [] { return withTile(10, 1, 4); }, {{10, 1, "left edge"}}},
        {"left: money", [] { return withTile(10, 1, 36); }, {{10, 1, "left edge"}}},
        {"left: arrow left", [] { return withTile(10, 1, 17); }, {{10, 1, "left edge"}}},
        {"left: maker", [] { return withTile(10, 1, 157); }, {{10, 1, "left edge"}}},
        {"left: dirt under arrow down",
         [] { return withTiles(9, 1, 31, 10, 1, 176); },
         {{10, 1, "dig"}}},
        {"left: wire under empty",
         [] { return withTiles(9, 1, 32, 10, 1, 223); },
         {{9, 1, "left edge"}, {10, 1, "breaks"}}},
        {"corner: top left empty",
         [] { return withTile(1, 1, 32); },
         {{1, 1, "top edge"}, {1, 1, "left edge"}}},
        {"corner: bottom left maker",
         [] { return withTile(20, 1, 157); },
         {{20, 1, "bottom edge"}, {20, 1, "left edge"}}},
        {"several problems in line order",
         [] {
             Rows r = cleanRows();
             // The tiles are set from the bottom up, and the expected list runs from the top down,
             // so the order must come from the place in the file. The missing maker counts as 1:1
             // and so precedes 1:15.
             setTile(r, 7, 10, 13);
             setTile(r, 2, 6, ' ');
             setTile(r, 1, 15, 32);
             return levelFile(r);
         },
         {{1, 1, "no maker"}, {1, 15, "top edge"}, {7, 10, "code 13"}}},
    };
    for (const auto& c : cases) {
        // Names the case in every failure below it, including one raised while its bytes are
        // built.
        SCOPED_TRACE(c.name);
        expectProblems(c.bytes(), c.problems);
    }
}

// Tiles that no mover can stand in and step out of the map from, on each edge.
TEST_F(Check, EdgeCellsThatStopEveryMoverAreClean) {
    struct Closed {
        const char* name;
        int line;
        int column;
        unsigned char code;
        // An int, because each value of an unsigned char is a possible tile code and -1 has to lie
        // outside them.
        int aboveCode;  // the tile to put right above it, or -1 to keep the fixture's
    };
    const std::vector<Closed> cases = {
        {"top: code 0", 1, 15, 0, -1},
        {"top: player tile", 1, 15, 2, -1},
        {"top: roller", 1, 15, 9, -1},
        {"top: roller reset", 1, 15, 14, -1},
        {"top: zapper", 1, 15, 15, -1},
        {"top: arrow right", 1, 15, 16, -1},
        {"top: arrow left", 1, 15, 17, -1},
        {"top: arrow down", 1, 15, 31, -1},
        {"top: exit", 1, 15, 21, -1},
        {"top: spring", 1, 15, 23, -1},
        {"top: maker", 1, 15, 157, -1},
        {"top: dirt", 1, 15, 176, -1},
        {"top: drain", 1, 15, 177, -1},
        {"top: wire", 1, 15, 223, -1},
        {"top: button", 1, 15, 254, -1},
        {"top: code 255", 1, 15, 255, -1},
        {"top: letter A", 1, 15, 'A', -1},
        {"bottom: arrow up", 20, 15, 30, -1},
        {"bottom: arrow right", 20, 15, 16, -1},
        {"bottom: arrow left", 20, 15, 17, -1},
        {"bottom: exit", 20, 15, 21, -1},
        {"bottom: zapper", 20, 15, 15, -1},
        {"bottom: spring", 20, 15, 23, -1},
        {"bottom: dirt under a block", 20, 15, 176, 178},
        {"bottom: dirt under arrow right", 20, 15, 176, 16},
        {"bottom: dirt under arrow up", 20, 15, 176, 30},
        {"bottom: dirt under maker", 20, 15, 176, 157},
        {"bottom: wire under a block", 20, 15, 223, 178},
        {"bottom: wire under rope", 20, 15, 223, 126},
        {"bottom: wire under arrow down", 20, 15, 223, 31},
        {"bottom: wire under arrow right", 20, 15, 223, 16},
        {"left: arrow right", 10, 1, 16, -1},
        {"left: arrow up", 10, 1, 30, -1},
        {"left: arrow down", 10, 1, 31, -1},
        {"left: exit", 10, 1, 21, -1},
        {"left: drain", 10, 1, 177, -1},
        {"left: dirt under a block", 10, 1, 176, -1},
        {"left: wire under a block", 10, 1, 223, -1},
        {"left: dirt in the top corner", 1, 1, 176, -1},
        {"left: wire in the top corner", 1, 1, 223, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows = cleanRows();
        setTile(rows, c.line, c.column, c.code);
        if (c.aboveCode >= 0)
            setTile(rows, c.line - 1, c.column, static_cast<unsigned char>(c.aboveCode));
        // An empty list asks for exit code 0 and no output at all.
        expectProblems(levelFile(rows), {});
    }
}

TEST_F(Check, ThirtyTwoMakersAreClean) {
    Rows rows = cleanRows();
    // Columns 2 to 32 add 31 makers to the fixture's one, which makes 32, the most that passes.
    // Together with the case of 33 makers this pins the limit from both sides.
    for (int c = 2; c <= 32; ++c) setTile(rows, 3, c, 157);
    expectProblems(levelFile(rows), {});
}

// The right side needs nothing: the row end closes it.
TEST_F(Check, OpenRightColumnIsClean) {
    Rows rows = cleanRows();
    for (int line = 2; line <= 19; ++line) setTile(rows, line, 40, ' ');
    expectProblems(levelFile(rows), {});
}

TEST_F(Check, SeveralFilesReportOnlyTheBrokenOnesUnderTheirNames) {
    std::string good = file("good.glz", levelFile(cleanRows()));
    std::string bad = file("bad.glz", withTile(19, 3, ' '));
    // The broken file stands between two clean ones, so the exit code must outlast a later clean
    // file. Comparing the whole output shows that the clean ones add no line.
    toolRun::Result r = run({"check", good, bad, good});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, bad + ":1:1: no start tile (code 1); a level has exactly one\n");

    toolRun::Result clean = run({"check", good, good});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.out, "");
}

TEST_F(Check, ReadsStandardInputForDash) {
    // The second argument is what the tool gets on standard input.
    toolRun::Result r = run({"check", "-"}, withTile(2, 6, ' '));
    EXPECT_EQ(r.exitCode, 1);
    // The 12 characters are the 7 of "<stdin>" and the 5 of ":1:1:".
    EXPECT_EQ(r.out.substr(0, 12), "<stdin>:1:1:");
}

TEST_F(Check, UnreadableFileIsReportedAndTheOthersStillChecked) {
    std::string bad = file("bad.glz", withTile(2, 6, ' '));
    // The missing file comes first, so a report on the second proves that check went on after the
    // failure.
    toolRun::Result r = run({"check", path("missing.glz"), bad});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(path("missing.glz")), std::string::npos) << r.err;
    // The 5 extra characters are ":1:1:", the place of the missing maker.
    EXPECT_EQ(r.out.substr(0, bad.size() + 5), bad + ":1:1:");
}

// The levels we ship must all pass.
TEST_F(Check, ShippedLevelsAreClean) {
    std::vector<std::string> args{"check"};
    for (const auto& e : std::filesystem::directory_iterator(GLOZ_SOURCE_DIR "/levels")) {
        // The folder is read in no set order, which does not matter here because the expected
        // output is empty.
        if (e.path().extension() == ".glz") args.push_back(e.path().string());
    }
    // The command itself is the first argument, so more than one means that at least one level was
    // found. Without this, an empty folder would not be noticed as such.
    ASSERT_GT(args.size(), 1u);
    toolRun::Result r = run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

}  // namespace
