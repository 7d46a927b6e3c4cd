// Desktop build: Gloz and the cells he leaves are drawn in their own colours.
#include "console/console.h"
#include "platform/platform.h"
#include "tests/support.h"

TEST_F(GameTest, MovesAreDrawnInEachTilesColours) {
    support::startLevel({"██████", "█☺|  █", "████▀█", "██████", "█¥█", "███"}, false);
    const auto& s = sim::screen();
    EXPECT_EQ(s.at(1, 1).attr, 0x0F) << "initPlayer draws the player tile in its colours";
    for (int i = 0; i < 3; ++i) {
        keyPressed[scanRight] = 1;
        updatePlayer();
        keyPressed[scanRight] = 0;
    }
    // He stands at (4,1) on the wire, which breaks in his next frame.
    updatePlayer();
    EXPECT_EQ(s.at(4, 1).ch, 2);
    EXPECT_EQ(s.at(4, 1).attr, 0x0F);
    EXPECT_EQ(s.at(2, 1).ch, 124);
    EXPECT_EQ(s.at(2, 1).attr, 0x01);
    EXPECT_EQ(s.at(4, 2).ch, ' ');
    EXPECT_EQ(s.at(4, 2).attr, 0x03);
}
