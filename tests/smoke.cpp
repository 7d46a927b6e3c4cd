/*
 * Plays one tiny level from a key script; the file's ☺ must be drawn as ☻.
 */
#include "tests/support.h"

TEST_F(GameTest, DemoPlaysALevel) {
    support::writeLevel("t.glz", {"█¥☺█", "████"});
    auto r = support::play("end 3\n", "t.glz");
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(support::screenRow(0), "█¥☻█");
}
