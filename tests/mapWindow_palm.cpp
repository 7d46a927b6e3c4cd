// The palmtop map window: 14 map rows on screen, moved two rows by A and Z,
// redrawn from colMap, and never moved by anything else.
#include <vector>

#include "console/console.h"
#include "console/mapWindow.h"
#include "tests/support.h"
#include "tests/support/caseName.h"

namespace {

using Rows = std::vector<std::string>;

// Twenty rows of blocks, each marked in column 1 with a letter, A for row 0: a
// screen row tells which map row it shows. The maker in row 1 and Gloz in row 3
// are sealed in; column 5 of row 8 holds tile 7, which draws as the bell, so the
// bells count the redraws of a window that shows row 8 (every one does).
Rows markedRows() {
    Rows rows(20);
    for (int y = 0; y < 20; ++y)
        rows[y] = "█" + std::string(1, static_cast<char>('A' + y)) + "███████";
    rows[1] = "█B¥██████";
    rows[3] = "█D█☺█████";
    rows[8] = "█I███•███";
    return rows;
}

// The map row that screen row y shows, by its letter; -1 when it shows none.
int shownMapRow(int y) {
    const uint8_t c = sim::screen().at(1, y).ch;
    return c >= 'A' && c < 'A' + 20 ? c - 'A' : -1;
}

void expectWindow(int top, const std::string& what) {
    EXPECT_EQ(win.top, top) << what;
    EXPECT_EQ(win.bottom, top + 13) << what;
    for (int y = 0; y < 14; ++y) EXPECT_EQ(shownMapRow(y), top + y) << what << ", screen row " << y;
}

std::string tap(int tick, const char* key) {
    return std::to_string(tick) + " " + key + " down\n" + std::to_string(tick + 1) + " " + key +
           " up\n";
}

struct ScrollCase {
    const char* what;
    std::string keys;
    int top;
    int redraws;
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.what; }

class ScrollKeys : public GameTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollKeys, MoveTheWindowTwoRowsWithinTheMap) {
    const ScrollCase& c = GetParam();
    support::writeLevel("w.glz", markedRows());
    support::play(c.keys + "end 20\n", "w.glz");
    expectWindow(c.top, c.what);
    // One bell from drawing the level, one per redraw.
    EXPECT_EQ(sim::bells(), 1 + c.redraws) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollKeys,
    ::testing::Values(
        ScrollCase{"no key", "", 0, 0}, ScrollCase{"A at rows 0 to 13", tap(1, "A"), 0, 0},
        ScrollCase{"Z", tap(1, "Z"), 2, 1}, ScrollCase{"Z, A", tap(1, "Z") + tap(3, "A"), 0, 2},
        ScrollCase{"Z three times", tap(1, "Z") + tap(3, "Z") + tap(5, "Z"), 6, 3},
        ScrollCase{"Z at rows 6 to 19", tap(1, "Z") + tap(3, "Z") + tap(5, "Z") + tap(7, "Z"), 6,
                   3},
        ScrollCase{"Z held: one press, no repeat", "1 Z down\n", 2, 1},
        ScrollCase{"A and Z in one frame at rows 0 to 13", tap(1, "A") + tap(1, "Z"), 2, 1},
        ScrollCase{"A and Z in one frame at rows 2 to 15", tap(1, "Z") + tap(3, "A") + tap(3, "Z"),
                   2, 3},
        ScrollCase{"A and Z in one frame at rows 6 to 19",
                   tap(1, "Z") + tap(3, "Z") + tap(5, "Z") + tap(7, "Z") + tap(7, "A"), 6, 5}),
    [](const auto& info) { return support::caseName(info.param.what); });

TEST_F(GameTest, ScrollRedrawsTheWindowCellByCellFromColMap) {
    // colMap and map differ everywhere, so the screen shows which one was drawn.
    for (int y = 0; y < mapRows; ++y) {
        for (int x = 0; x < mapCols; ++x) {
            colMap[y][x] = static_cast<uint8_t>('0' + (x + 3 * y) % 64);
            map[y][x] = '#';
        }
    }
    platform::textmode(platform::textModeC40);
    platform::textattr(7);
    printfxy(0, 14, "status");
    win = MapWindow{4, 17};
    for (int step = 0; step < 2; ++step) {
        const bool up = step == 0;
        if (up)
            scrollUp();
        else
            scrollDown();
        const int top = up ? 2 : 4;
        EXPECT_EQ(win.top, top);
        EXPECT_EQ(win.bottom, top + 13);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < mapCols; ++x)
                ASSERT_EQ(sim::screen().at(x, y).ch, colMap[top + y][x]) << x << "," << y;
        EXPECT_EQ(support::screenRow(14), "status") << "the status line is not the window's";
        EXPECT_EQ(support::screenRow(15), "");
    }
}

TEST_F(GameTest, WaitingRollerRedrawsAsTheMaker) {
    support::writeLevel("w.glz", markedRows());
    support::play("end 1\n", "w.glz");
    // Roller 0 waiting at the maker (2, 1) with two turns left: it shows.
    Roller& r = roller[0];
    r.x = r.oldX = 2;
    r.y = r.oldY = 1;
    r.wait = 2;
    updateRoller(0);
    ASSERT_EQ(sim::screen().at(2, 1).ch, tileRoller);
    ASSERT_EQ(colMap[1][2], tileMaker) << "a waiting roller is not in colMap";

    win = MapWindow{2, 15};
    scrollUp();
    EXPECT_EQ(sim::screen().at(2, 1).ch, tileMaker) << "the scroll shows colMap: the maker";
    updateRoller(0);
    EXPECT_EQ(sim::screen().at(2, 1).ch, tileRoller) << "its next waiting turn shows it again";
}

TEST_F(GameTest, StartOutsideTheWindowStartsGlozOutOfSight) {
    Rows rows = markedRows();
    rows[3] = "█D███████";
    rows[17] = "█R█☺█████";
    support::writeLevel("w.glz", rows);
    struct Case {
        std::string keys;
        int top;
        int screenRow;  // where Gloz shows, -1 nowhere
    };
    const Case cases[] = {
        {"", 0, -1},
        {tap(2, "Z"), 2, -1},
        {tap(2, "Z") + tap(4, "Z"), 4, 13},
        {tap(2, "Z") + tap(4, "Z") + tap(6, "Z"), 6, 11},
    };
    for (const Case& c : cases) {
        sim::reset();
        resetGlobals();
        support::play(c.keys + "end 10\n", "w.glz");
        ASSERT_EQ(win.top, c.top) << c.keys;
        EXPECT_EQ(p.y, 17);
        EXPECT_EQ(colMap[17][3], build::playerMarker) << c.keys;
        int found = -1;
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (sim::screen().at(x, y).ch == tilePlayer) found = y;
            }
        }
        EXPECT_EQ(found, c.screenRow) << c.keys;
        if (c.screenRow >= 0) {
            EXPECT_EQ(sim::screen().at(3, c.screenRow).ch, tilePlayer);
        }
    }
}

TEST_F(GameTest, WindowKeepsItsPlaceAcrossLevelsAndGames) {
    support::writeFile("gloz.dat", "one\ntwo\n");
    Rows one = markedRows();
    one[3] = "█D█☺§████";  // the exit next to Gloz, nothing to collect
    support::writeLevel("one.glz", one);
    Rows two = markedRows();
    for (auto& r : two) r += "2";
    support::writeLevel("two.glz", two);
    const std::string firstGame = "menu Space\n" + tap(1, "Z") + tap(3, "Right");

    support::play(firstGame + "end 8\n");
    ASSERT_EQ(level, 2) << "Gloz took the exit";
    expectWindow(2, "second level");
    EXPECT_EQ(support::screenRow(0), "█C███████2");

    sim::reset();
    resetGlobals();
    support::play(firstGame + "8 Esc down\nmenu Space\nend 12\n");
    ASSERT_EQ(level, 1) << "a new game";
    expectWindow(2, "next game");
    EXPECT_EQ(support::screenRow(1), "█D█☻§████");
}

}  // namespace
