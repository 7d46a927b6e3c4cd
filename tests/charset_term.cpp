// A locale whose character set is not UTF-8 (LANG unset): our screen is UTF-8,
// so xterm is switched to UTF-8 for the run and back on every way out, and a
// terminal that cannot be known to switch is told in one line what to set,
// before the screen is touched. And xterm's own keypad modes, which the game
// sets for the run and gives back the same way.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ptyProcess_term.h"
#include "termFixtures_term.h"

namespace {

using namespace termtest;

// Sets or unsets a variable for the programs a test starts, as it was after.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct NoLocale {
    EnvVar all{"LC_ALL", nullptr};
    EnvVar ctype{"LC_CTYPE", nullptr};
    EnvVar lang{"LANG", nullptr};
};

struct WayOut {
    const char* name;
    int signal;  // 0: Esc
    int exitCode;
};

class CharsetXterm : public ::testing::TestWithParam<WayOut> {};

TEST_P(CharsetXterm, IsSwitchedToUtf8AndBack) {
    const WayOut& c = GetParam();
    NoLocale none;
    EnvVar xterm("XTERM_VERSION", "XTerm(379)");
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    PtyProcess game(dir.path, {GLOZ_GAME_PC, "quiet.glz"}, {});
    ASSERT_TRUE(game.waitFor([&] { return game.screen().row(20) == banner; }));
    if (c.signal)
        kill(game.pid(), c.signal);
    else
        game.send("\x1b[27u");
    EXPECT_EQ(game.exitCode(), c.exitCode);
    const std::string& out = game.output();
    const size_t on = out.find("\x1b%G");
    const size_t enter = out.find("\x1b[?1049h");
    const size_t leave = out.rfind("\x1b[?1049l");
    const size_t off = out.rfind("\x1b%@");
    ASSERT_NE(on, std::string::npos) << "switched to UTF-8";
    ASSERT_NE(off, std::string::npos) << "switched back";
    EXPECT_LT(on, enter) << "before anything is drawn";
    EXPECT_LT(leave, off) << "after the screen is given back";
    EXPECT_EQ(out.find("\x1b%G", on + 1), std::string::npos) << "once";
}

INSTANTIATE_TEST_SUITE_P(Charset, CharsetXterm,
                         ::testing::Values(WayOut{"Esc", 0, 0}, WayOut{"SIGTERM", SIGTERM, 143},
                                           WayOut{"SIGHUP", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

// xterm keeps sending the main row's digits for the keypad while Num Lock is on
// unless its Num Lock handling is off: off for the run, saved before and
// restored after, with the keypad's application mode, on every way out.
TEST_P(CharsetXterm, KeypadModesAreSetForTheRunAndGivenBack) {
    const WayOut& c = GetParam();
    EnvVar xterm("XTERM_VERSION", "XTerm(379)");
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    PtyProcess game(dir.path, {GLOZ_GAME_PC, "quiet.glz"}, {});
    ASSERT_TRUE(game.waitFor([&] { return game.screen().row(20) == banner; }));
    if (c.signal)
        kill(game.pid(), c.signal);
    else
        game.send("\x1b[27u");
    EXPECT_EQ(game.exitCode(), c.exitCode);
    const std::string& out = game.output();
    const size_t enter = out.find("\x1b[?1049h");
    const size_t save = out.find("\x1b[?1035s\x1b[?1035l");
    const size_t keypad = out.find("\x1b=");
    const size_t numeric = out.rfind("\x1b>");
    const size_t restore = out.rfind("\x1b[?1035r");
    const size_t leave = out.rfind("\x1b[?1049l");
    ASSERT_NE(save, std::string::npos);
    ASSERT_NE(keypad, std::string::npos);
    ASSERT_NE(numeric, std::string::npos);
    ASSERT_NE(restore, std::string::npos);
    EXPECT_LT(enter, keypad);
    EXPECT_LT(enter, save);
    EXPECT_LT(save, restore);
    EXPECT_LT(keypad, numeric);
    EXPECT_LT(restore, leave);
    EXPECT_LT(numeric, leave);
}

TEST(Charset, ATerminalNotKnownToSwitchIsToldWhatToSet) {
    NoLocale none;
    EnvVar xterm("XTERM_VERSION", nullptr);
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    PtyProcess game(dir.path, {GLOZ_GAME_PC, "quiet.glz"}, {});
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_EQ(game.output(),
              "gloz4-pc: needs a UTF-8 locale, not ANSI_X3.4-1968: set LANG=C.UTF-8\r\n")
        << "one line, the screen untouched";
}

TEST(Charset, AUtf8LocaleSwitchesNothing) {
    EnvVar all("LC_ALL", nullptr);
    EnvVar lang("LANG", "C.UTF-8");
    EnvVar xterm("XTERM_VERSION", "XTerm(379)");
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    PtyProcess game(dir.path, {GLOZ_GAME_PC, "quiet.glz"}, {});
    ASSERT_TRUE(game.waitFor([&] { return game.screen().row(20) == banner; }));
    game.send("\x1b[27u");
    EXPECT_EQ(game.exitCode(), 0);
    EXPECT_EQ(game.output().find("\x1b%"), std::string::npos);
}

}  // namespace
