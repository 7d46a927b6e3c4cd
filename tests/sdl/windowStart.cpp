// Starting the window programs where there is no display: one clear line on
// standard error and exit code 1, after the command line is checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/sdl/levels.h"
#include "tests/sdl/session.h"

namespace {

// One start of a program and what it must leave on its two output streams.
struct StartCase {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::vector<std::string> env;  // besides no DISPLAY and no WAYLAND_DISPLAY
    // Compared whole with standard output, so an empty string demands silence there.
    std::string out;
    // Only the beginning of standard error is fixed, as the text after "cannot open a window: " is
    // left open. An empty string allows no line end there.
    std::string errStart;
};

class WindowStart : public testing::TestWithParam<StartCase> {};

TEST_P(WindowStart, SaysWhyAndEndsWithOne) {
    const StartCase& c = GetParam();
    const std::string dir = xs::freshDir(std::string("start-") + c.what);
    // The level is in place before the start, so a missing room.glz can't be what ends the
    // program.
    xs::writeLevel(dir + "/room.glz", xs::room);
    xs::Game game(nullptr, c.program, c.args, dir, c.env);
    EXPECT_EQ(game.waitExit(), 1);
    EXPECT_EQ(game.out(), c.out);
    const std::string err = game.err();
    EXPECT_EQ(err.substr(0, c.errStart.size()), c.errStart) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.errStart.empty() ? 0 : 1) << err;
    // HasFailure() is read here, so this has to stay after the last check.
    xs::dropDir(dir, HasFailure());
}

// The third case has no display either, yet expects only the command line's complaint, which fixes
// the order of the two checks. The fourth sets DISPLAY to get past the test for unset variables
// and fail at opening the window.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowStart,
    testing::Values(
        StartCase{"noDisplay",
                  GLOZ_PC_SDL,
                  {"room.glz"},
                  {},
                  "",
                  "gloz4-pc-sdl: needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        StartCase{"noDisplayMenu",
                  GLOZ_PALM_SDL,
                  {},
                  {},
                  "",
                  "gloz4-palm-sdl: needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        StartCase{
            "badCommandLineFirst", GLOZ_PC_SDL, {"a.glz", "b.glz"}, {}, "Bad command line!\n", ""},
        StartCase{"displayNotThere",
                  GLOZ_PC_SDL,
                  {"room.glz"},
                  {"DISPLAY=:4711"},
                  "",
                  "gloz4-pc-sdl: cannot open a window: "}),
    [](const testing::TestParamInfo<StartCase>& i) { return std::string(i.param.what); });

}  // namespace
