// Clicks on the sim machine: counted only while wanted, each one read as a 0
// and the click's code by getch(), then taken with its cell.
#include <gtest/gtest.h>

#include <utility>

#include "platform/platform.h"
#include "platform/pointer.h"
#include "platform/sim/sim.h"

namespace {

// The next click's cell. {0, 0} can stand for no click because cells count from 1: (40, 25) is the
// last one on a 40-column screen.
std::pair<int, int> take() {
    int col = 0;
    int row = 0;
    if (!platform::takeClick(col, row)) return {0, 0};
    return {col, row};
}

TEST(SimClicks, OnlyWhileWantedAndInTurnWithTheKeys) {
    sim::reset();
    platform::textmode(platform::textModeC40);
    // Queued before clicks are wanted, this one is dropped and not kept for later: it adds no code
    // and no cell to the counts below.
    sim::queueClick(3, 4);
    EXPECT_THROW(platform::getch(), sim::OutOfKeys) << "nobody asked for clicks";
    EXPECT_EQ(take(), std::make_pair(0, 0));

    platform::wantClicks(true);
    sim::queueMenuChar('a');
    sim::queueClick(3, 4);
    sim::queueClick(41, 1);  // off a 40-column screen
    // Row 26 is below the screen's 25 rows. Of the four clicks queued here, only (3, 4) and (40,
    // 25) may come out.
    sim::queueClick(40, 26);
    sim::queueClick(40, 25);
    EXPECT_EQ(platform::getch(), 'a');
    EXPECT_EQ(platform::getch(), 0);
    EXPECT_EQ(platform::getch(), platform::clickScan);
    EXPECT_EQ(platform::getch(), 0);
    EXPECT_EQ(platform::getch(), platform::clickScan);
    EXPECT_THROW(platform::getch(), sim::OutOfKeys);
    // Reading a click's codes with getch() leaves its cell waiting; the cells then come out in the
    // order of the clicks.
    EXPECT_EQ(take(), std::make_pair(3, 4));
    EXPECT_EQ(take(), std::make_pair(40, 25));
    EXPECT_EQ(take(), std::make_pair(0, 0));

    platform::textmode(platform::textModeC80);
    // Column 80 is on the screen in this mode, so the empty result below comes from
    // wantClicks(false) and not from the screen's edge.
    sim::queueClick(80, 1);
    platform::wantClicks(false);
    EXPECT_EQ(take(), std::make_pair(0, 0)) << "clicks not taken go when they are no longer wanted";
    sim::reset();
}

// The clicks are taken here without reading their codes first, so takeClick() doesn't depend on
// getch().
TEST(SimClicks, EachClickKeepsItsKind) {
    sim::reset();
    platform::textmode(platform::textModeC40);
    platform::wantClicks(true);
    sim::queueClick(3, 4);
    sim::queueClick(4, 4, platform::ClickKind::drag);
    sim::queueClick(9, 2, platform::ClickKind::pick);
    const platform::ClickKind want[] = {platform::ClickKind::press, platform::ClickKind::drag,
                                        platform::ClickKind::pick};
    const int cols[] = {3, 4, 9};
    for (int i = 0; i < 3; ++i) {
        int col = 0;
        int row = 0;
        platform::ClickKind kind = platform::ClickKind::press;
        ASSERT_TRUE(platform::takeClick(col, row, kind)) << i;
        EXPECT_EQ(col, cols[i]);
        EXPECT_EQ(kind, want[i]) << i;
    }
    platform::wantClicks(false);
    sim::reset();
}

}  // namespace
