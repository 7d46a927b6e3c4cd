// The keypad in a terminal that reports no key releases (tmux): the game puts it
// in application mode, so that with Num Lock on its keys still come as the
// keypad's (keypad 6 is Right, as on every other machine), and gives the
// terminal its numeric keypad back at the end.
#include <gtest/gtest.h>

#include "tests/support/tmuxPane.h"

namespace {

using namespace termtest;

// Gloz's column on his row, -1 when he is not there.
int glozColumn(const Pane& pane) {
    const std::string row = pane.row(18);
    size_t pos = 0;
    for (int col = 0; pos < row.size(); ++col) {
        const size_t start = pos;
        platform::cp437FromUtf8(row, pos);
        if (pos == start) ++pos;
        if (row.compare(start, pos - start, "☻") == 0) return col;
    }
    return -1;
}

TEST(TmuxKeypad, KeypadKeysAreTheKeypadsAndTheModeIsGivenBack) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    Pane pane(dir.path, quote(GLOZ_GAME_PC) + " quiet.glz");
    ASSERT_TRUE(waitFor([&] { return pane.row(20) == banner && glozColumn(pane) == 4; }))
        << "the game in test mode";
    EXPECT_EQ(pane.format("#{keypad_flag}"), "1") << "application keypad while playing";
    // tmux sends the keypad's own sequence only in application keypad mode.
    pane.keys("KP6");
    EXPECT_TRUE(waitFor([&] { return glozColumn(pane) == 5; })) << "keypad 6 is Right";
    usleep(1'000'000);  // the tap's inferred release
    pane.keys("KP4");
    EXPECT_TRUE(waitFor([&] { return glozColumn(pane) == 4; })) << "keypad 4 is Left";
    usleep(1'000'000);
    pane.keys("Escape");
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_EQ(pane.format("#{keypad_flag}"), "0") << "numeric keypad again";
}

}  // namespace
