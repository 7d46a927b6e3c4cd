// Shapes as cells, steps of the history a shape or a stroke makes, and the
// test run's end told from replays by the demo runner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/keyScript.h"
#include "tests/termFixtures_term.h"
#include "tools/edit/editLevel.h"
#include "tools/edit/programs.h"
#include "tools/edit/runOutcome.h"
#include "tools/edit/shapes.h"

namespace {

using namespace termtest;

// The grid as rows of text, the interior of a new level as dots.
std::vector<std::string> picture(const edit::Grid& g, int rows, int cols) {
    std::vector<std::string> out;
    for (int y = 0; y < rows; ++y) {
        std::string r;
        for (int x = 0; x < cols; ++x) {
            // The row comes first in the grid's index, so x and y swap places against the order
            // used in a Cell.
            const uint8_t c = g.cell[y][x];
            r += c == tileEmpty ? '.' : c == 219 ? '#' : static_cast<char>(c);
        }
        out.push_back(r);
    }
    return out;
}

// The cells go onto a new level, so its border walls show as # in the pictures wherever the cells
// leave them. The grid is returned by value and outlives the local history.
edit::Grid withCells(const std::vector<edit::Cell>& cells) {
    edit::History h(edit::newGrid());
    h.placeAll(cells);
    return h.grid();
}

TEST(EditShapes, FillOutlineAndClearCoverTheRectangleEitherWayRound) {
    // The corners are given bottom right first, and both belong to the rectangle: columns 1 to 4
    // make a width of 4, rows 1 to 3 a height of 3.
    const edit::Rect r = edit::rectOf(4, 3, 1, 1);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.height(), 3);
    EXPECT_EQ(picture(withCells(edit::fillCells(r, 'm')), 5, 7),
              (std::vector<std::string>{"#######", "#mmmm..", "#mmmm..", "#mmmm..", "#......"}));
    EXPECT_EQ(picture(withCells(edit::outlineCells(r, 'm')), 5, 7),
              (std::vector<std::string>{"#######", "#mmmm..", "#m..m..", "#mmmm..", "#......"}));
    // One cell, and a rectangle of one row: no cell twice.
    EXPECT_EQ(edit::outlineCells(edit::rectOf(2, 2, 2, 2), 'm').size(), 1u);
    // With one row the top and bottom sides are the same cells, so columns 1 to 5 must give 5
    // cells and not 10.
    EXPECT_EQ(edit::outlineCells(edit::rectOf(1, 2, 5, 2), 'm').size(), 5u);
    // Clearing is a fill with the empty tile, and it reaches the border too: columns 0 to 3 of
    // rows 0 and 1 lose their walls, while column 4 of row 0 keeps its own.
    EXPECT_EQ(picture(withCells(edit::fillCells(edit::rectOf(0, 0, 3, 1), tileEmpty)), 3, 5),
              (std::vector<std::string>{"....#", ".....", "#...."}));
}

TEST(EditShapes, CopyPasteAndMirrorKeepTheTilesInPlace) {
    edit::History h(edit::newGrid());
    h.placeAll({{1, 1, 'a'}, {2, 1, 'b'}, {3, 1, 'c'}, {1, 2, 'd'}});
    // The block is taken before the mirroring below, so the pasted copy still reads abc after the
    // original has become cba.
    const edit::Block b = edit::copyBlock(h.grid(), edit::rectOf(3, 2, 1, 1));
    ASSERT_EQ(b.width, 3);
    ASSERT_EQ(b.height, 2);
    h.placeAll(edit::pasteCells(b, 4, 3));
    // The mirrored cells are worked out in full before placeAll changes the grid. In columns 1 to
    // 3 a tile at x goes to 4 - x, so a and d move to column 3 and b stays.
    h.placeAll(edit::mirrorCells(h.grid(), edit::rectOf(1, 1, 3, 2)));
    EXPECT_EQ(picture(h.grid(), 6, 8),
              (std::vector<std::string>{"########", "#cba....", "#..d....", "#...abc.", "#...d...",
                                        "#......."}));
    // Pasted at the map's far corner, what falls off is left out.
    const auto cells = edit::pasteCells(b, mapCols - 2, mapRows - 1);
    // Only a and b fit: c would lie one column past the edge, and the block's second row one row
    // below the map.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].x, mapCols - 2);
    EXPECT_EQ(cells[1].code, 'b');
}

TEST(EditShapes, ALineStepsBySidesFromEndToEnd) {
    struct Case {
        const char* name;
        int ax, ay, bx, by;
    };
    for (const Case& c : {Case{"across", 1, 1, 9, 1}, Case{"down", 3, 1, 3, 8},
                          Case{"steep", 2, 2, 5, 12}, Case{"shallow back", 30, 10, 2, 4},
                          Case{"diagonal", 1, 1, 6, 6}, Case{"one cell", 4, 4, 4, 4}}) {
        const auto cells = edit::lineCells(c.ax, c.ay, c.bx, c.by, 'l');
        ASSERT_FALSE(cells.empty()) << c.name;
        EXPECT_EQ(cells.front().x, c.ax) << c.name;
        EXPECT_EQ(cells.front().y, c.ay) << c.name;
        EXPECT_EQ(cells.back().x, c.bx) << c.name;
        EXPECT_EQ(cells.back().y, c.by) << c.name;
        // A step by a side changes x or y by one, so the steep case needs 3 + 10 steps and 14
        // cells. With the right ends and single steps, this count also rules out any step
        // backwards.
        EXPECT_EQ(cells.size(),
                  static_cast<size_t>(std::abs(c.bx - c.ax) + std::abs(c.by - c.ay) + 1))
            << c.name;
        // The single cell case never enters this loop, which keeps its zero length out of the
        // division below.
        for (size_t i = 1; i < cells.size(); ++i) {
            EXPECT_EQ(std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y),
                      1)
                << c.name << " at " << i;
            // Each cell one the straight line passes through: its centre no
            // further off the line than a corner of it.
            const int dx = c.bx - c.ax;
            const int dy = c.by - c.ay;
            // The cross product divided by the line's length is the distance of the cell's centre
            // from the line.
            const double cross = static_cast<double>(dx) * (cells[i].y - c.ay) -
                                 static_cast<double>(dy) * (cells[i].x - c.ax);
            const double len = std::hypot(dx, dy);
            // The bound is how far a unit cell reaches from its centre, measured square to the
            // line: 0.5 for a level line, about 0.707 for the diagonal. The tiny addition allows
            // for rounding.
            EXPECT_LE(std::abs(cross) / len, (std::abs(dx) + std::abs(dy)) / (2 * len) + 1e-9)
                << c.name << " at " << i;
        }
    }
}

TEST(EditShapes, AShapeOrAStrokeIsOneUndoStep) {
    const edit::Grid start = edit::newGrid();
    edit::History h(start);
    // A placement that changes nothing must record no step, or the undo after it would have
    // something to take back.
    EXPECT_FALSE(h.placeAll({{1, 1, tileEmpty}})) << "nothing changes";
    EXPECT_FALSE(h.undo());
    ASSERT_TRUE(h.placeAll(edit::fillCells(edit::rectOf(2, 2, 6, 4), 'g')));
    const edit::Grid filled = h.grid();
    // A stroke: a press, then drags joined to it, a cell already so among them.
    h.endStroke();
    EXPECT_TRUE(h.placeJoined(10, 10, 'w'));
    EXPECT_TRUE(h.placeJoined(11, 10, 'w'));
    EXPECT_FALSE(h.placeJoined(11, 10, 'w'));
    EXPECT_TRUE(h.placeJoined(12, 10, 'w'));
    // A key after it is a step of its own.
    EXPECT_TRUE(h.place(12, 11, 'd'));
    // This takes back the key alone, so the stroke's last cell, column 12 of row 10, still holds
    // its tile.
    EXPECT_TRUE(h.undo());
    EXPECT_EQ(h.grid().cell[10][12], 'w');
    EXPECT_TRUE(h.undo()) << "the whole stroke";
    EXPECT_EQ(h.grid(), filled);
    // Undoing a step of many cells puts the last position at the first of them: column 10 for the
    // stroke, and 2, 2 for the fill.
    EXPECT_EQ(h.lastX(), 10);
    EXPECT_TRUE(h.undo()) << "the whole fill";
    EXPECT_EQ(h.grid(), start);
    EXPECT_EQ(h.lastX(), 2);
    EXPECT_EQ(h.lastY(), 2);
    EXPECT_FALSE(h.undo());
    EXPECT_TRUE(h.redo());
    EXPECT_EQ(h.grid(), filled);
    // A stroke that starts on a cell holding its tile is still one stroke.
    h.endStroke();
    // Column 3 of row 3 lies inside the fill, so the press changes nothing, yet the two drags
    // after it must form one step apart from the fill. Joined to the fill's step, they would take
    // it along when undone.
    EXPECT_FALSE(h.placeJoined(3, 3, 'g'));
    EXPECT_TRUE(h.placeJoined(7, 3, 'g'));
    EXPECT_TRUE(h.placeJoined(8, 3, 'g'));
    EXPECT_TRUE(h.undo());
    EXPECT_EQ(h.grid(), filled);
    // The new stroke replaces the steps undone earlier, so the old stroke in row 10 and the key
    // after it can no longer be redone.
    EXPECT_FALSE(h.redo() && h.redo()) << "the stroke came back, and nothing more";
}

// A level with a start and a maker walled in; what is under Gloz varies.
std::vector<std::string> levelOver(const std::string& underStart, const std::string& rightOf) {
    // Both arguments must be one tile wide, or the rows lose their length of 40. The maker is
    // closed in so that no roller reaches Gloz and decides the run.
    std::vector<std::string> rows{walls()};
    rows.push_back(room(std::string(35, ' ') + "█¥█"));
    rows.push_back(room(std::string(35, ' ') + "███"));
    for (int y = 3; y < 18; ++y) rows.push_back(room(std::string(38, ' ')));
    rows.push_back(room("   ☺" + rightOf + std::string(33, ' ')));
    std::string bottom = "████" + underStart;
    for (int x = 5; x < 40; ++x) bottom += "█";
    rows.push_back(bottom);
    return rows;
}

// Each time judgeRun asks about an end frame, the callback cuts the keys there, replays the level
// from its start and hands back the runner's output.
edit::RunOutcome judged(const std::vector<std::string>& level, const std::string& keys) {
    TempDir dir;
    writeLevel(dir.path / "run.glz", level);
    return edit::judgeRun(keys, [&](int32_t end) {
        // The stream is a temporary, closed at the end of this statement, so the keys are on disk
        // before the runner opens them. Every call overwrites the last cut.
        std::ofstream(dir.path / "cut.keys") << scriptEndingAt(keys, end);
        return edit::runProgram(GLOZ_DEMO_PC, {"--end-in-pauses", "run.glz", "cut.keys"},
                                dir.path.string(), {}, true, 0)
            .output;
    });
}

TEST(EditRunOutcome, WonLostOrEndedAsTheGameShowedIt) {
    struct Case {
        const char* name;
        std::vector<std::string> level;
        const char* keys;
        const char* told;
    };
    std::vector<std::string> noMaker = levelOver("█", " ");
    // Row 1 is where the maker stood, and an empty room there leaves the level without one.
    noMaker[1] = room(std::string(38, ' '));
    // Frames are counted from 1 while keys are timed from 0: a step at frame 0 wins in 1 frame,
    // one at frame 10 in 11. Where every life is lost no key is needed, as the deadly tile lies
    // under the start, and the Esc at 400 comes too late to matter.
    const Case cases[] = {
        {"a step to the exit", levelOver("█", "§"), "0 Right down\n3 Right up\nend 40\n",
         "won in 1 frame"},
        {"a wait, then the step", levelOver("█", "§"), "10 Right down\n13 Right up\nend 90\n",
         "won in 11 frames"},
        {"Esc", levelOver("█", " "), "5 Esc down\nend 9\n", "ended by Esc"},
        {"one life lost, then Esc", levelOver("█", "☼"),
         "0 Right down\n2 Right up\n120 Esc down\nend 125\n", "ended by Esc"},
        {"every life lost", levelOver("☼", " "), "400 Esc down\nend 405\n",
         "lost: Gloz got zapped!"},
        {"no maker", noMaker, "end 30\n", "lost: Not enough makers!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit::describe(judged(c.level, c.keys)), c.told) << c.name;
}

}  // namespace
