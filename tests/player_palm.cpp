// Palmtop build: Gloz is drawn through the map window, which does not follow him.
#include <cstring>

#include "platform/platform.h"
#include "tests/support.h"

namespace {

// Right is down for a single updatePlayer call, so two calls take Gloz from column 1 to column 3.
void pressRight() {
    keyPressed[scanRight] = 1;
    updatePlayer();
    keyPressed[scanRight] = 0;
}

}  // namespace

TEST_F(GameTest, MovesOutsideTheWindowDrawNothing) {
    platform::textmode(platform::textModeC40);
    win = MapWindow{6, 19};
    // Gloz starts on map row 1, above the window's first row, 6.
    support::writeLevel("w.glz", {"██████", "█☺   █", "██████", "█¥█", "███", "", "", "", "██████",
                                  "█    █", "██████"});
    ASSERT_EQ(loadLevel("w.glz"), 1);
    showLevel();
    parseLevel();
    initPlayer();
    // Wipes whatever the set-up drew, so that any character found below comes from the moves.
    platform::clrscr();
    pressRight();
    pressRight();
    EXPECT_EQ(p.x, 3);
    // The collision map must follow him even where nothing is drawn.
    EXPECT_EQ(colMap[1][3], 2);
    EXPECT_EQ(colMap[1][1], ' ');
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x) EXPECT_EQ(sim::screen().at(x, y).ch, ' ') << x << "," << y;
    EXPECT_EQ(win.top, 6);
    EXPECT_EQ(win.bottom, 19);
}

TEST_F(GameTest, MovesInsideTheWindowShowOnItsRows) {
    platform::textmode(platform::textModeC40);
    win = MapWindow{6, 19};
    support::writeLevel("w.glz",
                        {"█¥█", "███", "", "", "", "", "", "", "██████", "█☺|  █", "██████"});
    ASSERT_EQ(loadLevel("w.glz"), 1);
    showLevel();
    parseLevel();
    initPlayer();
    pressRight();
    pressRight();
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 9);
    // Map row 9 less the window's top, 6, gives screen row 3.
    EXPECT_EQ(sim::screen().at(3, 3).ch, 2);
    EXPECT_EQ(sim::screen().at(3, 3).attr, 7);
    // He crossed the wire at column 2, so leaving must put it back.
    EXPECT_EQ(sim::screen().at(2, 3).ch, '|');
}
