// What every machine shares: the clock's ticks, the VGA card's blink turns, and
// the clicks a pointer queues.
#include <gtest/gtest.h>

#include "platform/clickQueue.h"
#include "platform/screenMachine.h"

namespace {

using platform::ClickKind;
using screenMachine::blinkAt;
using screenMachine::nextBlinkTurnMs;
using screenMachine::tickAtUs;
using screenMachine::usOfTick;

// 65536 / 1193182 s a tick: tick 1 begins 54925.4 us in, so at the 54926th;
// a second holds 18.2 ticks.
TEST(ScreenMachineTerm, TicksOfThePcTimer) {
    EXPECT_EQ(tickAtUs(0), 0);
    EXPECT_EQ(tickAtUs(54'925), 0);
    EXPECT_EQ(tickAtUs(54'926), 1);
    EXPECT_EQ(usOfTick(1), 54'926);
    EXPECT_EQ(tickAtUs(1'000'000), 18);
    EXPECT_EQ(tickAtUs(3'600'000'000), 65'543);  // an hour: 3600 * 18.2065
}

TEST(ScreenMachineTerm, ATickBeginsAtItsFirstMicrosecond) {
    for (int64_t tick : {1, 2, 17, 18, 19, 1000, 65'536, 1'573'040}) {
        EXPECT_EQ(tickAtUs(usOfTick(tick)), tick) << tick;
        EXPECT_EQ(tickAtUs(usOfTick(tick) - 1), tick - 1) << tick;
    }
}

// The cursor turns every 8 frames of 1/70 s: at 114.3 ms, 228.6 ms, ...; the
// wait for a turn ends at the first whole millisecond past it.
TEST(ScreenMachineTerm, BlinkTurnsAtTheCardsFrames) {
    EXPECT_EQ(nextBlinkTurnMs(0), 115);
    EXPECT_EQ(nextBlinkTurnMs(114), 115);
    EXPECT_EQ(nextBlinkTurnMs(115), 229);
    for (int64_t ms = 0; ms < 3000; ++ms) {
        const int64_t turn = nextBlinkTurnMs(ms);
        ASSERT_GT(turn, ms);
        EXPECT_EQ(blinkAt(turn - 1).cursorOn, blinkAt(ms).cursorOn) << ms;
        EXPECT_NE(blinkAt(turn).cursorOn, blinkAt(ms).cursorOn) << ms;
    }
}

TEST(ScreenMachineTerm, PaletteIsTheVgaTextPalette) {
    EXPECT_EQ(screenMachine::vgaPalette[0], 0x000000u);
    EXPECT_EQ(screenMachine::vgaPalette[6], 0xAA5500u);  // brown, not dark yellow
    EXPECT_EQ(screenMachine::vgaPalette[8], 0x555555u);
    EXPECT_EQ(screenMachine::vgaPalette[15], 0xFFFFFFu);
}

// A press is queued and told to getch(); a drag counts once it leaves the
// cell, and is told only when nothing waits; nothing is told to a program with
// a handler hooked, though the click is queued for it.
TEST(ScreenMachineTerm, PointerClicksQueuedAndTold) {
    platform::ClickQueue q;
    EXPECT_TRUE(q.point(3, 4, ClickKind::press, false));
    EXPECT_FALSE(q.point(3, 4, ClickKind::drag, false));
    EXPECT_EQ(q.count, 1);
    EXPECT_FALSE(q.point(4, 4, ClickKind::drag, false));
    EXPECT_EQ(q.count, 2);
    int col = 0;
    int row = 0;
    ClickKind kind = ClickKind::pick;
    ASSERT_TRUE(q.take(col, row, kind));
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(kind, ClickKind::press);
    ASSERT_TRUE(q.take(col, row, kind));
    EXPECT_EQ(col, 4);
    EXPECT_EQ(kind, ClickKind::drag);
    EXPECT_TRUE(q.point(5, 4, ClickKind::drag, false));
    EXPECT_FALSE(q.point(5, 4, ClickKind::press, true));
    EXPECT_EQ(q.count, 2);
}

}  // namespace
