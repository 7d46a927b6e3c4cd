// The desktop build shows the whole map and has no window: A and Z are keys like
// any other.
#include "tests/support.h"

namespace {

TEST_F(GameTest, DesktopShowsAllTwentyRowsAndIgnoresAAndZ) {
    std::string text;
    for (int y = 0; y < 20; ++y) {
        std::string row = "█" + std::string(1, static_cast<char>('A' + y)) + "███████";
        if (y == 1) row = "█B¥██████";
        if (y == 3) row = "█D█☺█████";
        text += support::fromGlyphs(row) + "\r\n";
    }
    support::writeFile("w.glz", text);
    support::play("end 12\n", "w.glz");
    const std::string still = sim::screen().dumpText();
    for (int y = 0; y < 20; ++y) EXPECT_EQ(sim::screen().at(1, y).ch, 'A' + y) << "row " << y;

    sim::reset();
    resetGlobals();
    support::play("1 Z down\n2 Z up\n3 A down\n4 A up\n5 Z down\n5 A down\nend 12\n", "w.glz");
    EXPECT_EQ(sim::screen().dumpText(), still);
}

}  // namespace
