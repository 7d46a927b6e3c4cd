// The real game in tmux panes: every ending signal gives the terminal back,
// a file size limit costs no options, no level list entry retitles or recolours
// the terminal, and a resize while the game is stopped is seen on continuing.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "termFixtures_term.h"
#include "tests/support/tmuxPane.h"

namespace {

using namespace termtest;

// True when stty shows the flag on ("echo", not "-echo").
bool settingOn(const std::string& stty, const std::string& flag) {
    std::istringstream words(stty);
    for (std::string w; words >> w;)
        if (w == flag) return true;
    return false;
}

std::string signalName(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return "RTMIN" + std::to_string(sig - SIGRTMIN);
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? abbrev : std::to_string(sig);
}

class TmuxEndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(TmuxEndingSignal, LeavesTheTerminalRestored) {
    NEED_TMUX();
    const int sig = GetParam();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    Pane pane(dir.path, quote(GLOZ_GAME_PC) + " quiet.glz");
    ASSERT_TRUE(waitFor([&] { return pane.row(20) == banner; }));
    ASSERT_FALSE(settingOn(pane.settings(), "icanon")) << "raw while the game runs";
    const int pid = pane.gamePid("gloz4-pc");
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    EXPECT_EQ(pane.exitStatus(), 128 + sig) << "dies of the signal, as if it were not caught";
    EXPECT_EQ(pane.modes(), "0 1") << "main screen, cursor shown";
    const std::string stty = pane.settings();
    EXPECT_TRUE(settingOn(stty, "echo")) << stty;
    EXPECT_TRUE(settingOn(stty, "icanon")) << stty;
}

INSTANTIATE_TEST_SUITE_P(Signals, TmuxEndingSignal,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT,
                                           SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM,
                                           SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                                           SIGPWR, SIGSYS, SIGRTMIN, SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return signalName(info.param);
                         });

std::set<std::string> folderEntries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// With no file allowed to grow, leaving the menu cannot write the options: the
// game ends as always, the old options file stays byte for byte, and no
// temporary file is left.
TEST(TmuxEscape, FileSizeLimitLeavesTheOptionsFileAsItWas) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    {
        std::ofstream list(dir.path / "gloz.dat", std::ios::binary);
        list << "quiet\r\n";
    }
    const std::string stored("\x00\x01\x00\xFF\xFF\x01\x07", 7);
    {
        std::ofstream cfg(dir.path / "gloz.cfg", std::ios::binary);
        cfg << stored;
    }
    Pane pane(dir.path, "(ulimit -f 0; exec " + quote(GLOZ_GAME_PC) + ")");
    ASSERT_TRUE(waitFor([&] { return pane.shows("S - Speed: All out!"); }))
        << "the menu, with the stored speed";
    pane.keys("Escape");
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_EQ(pane.modes(), "0 1");
    EXPECT_EQ(readFile(dir.path / "gloz.cfg"), stored);
    EXPECT_EQ(folderEntries(dir.path),
              (std::set<std::string>{"err", "gloz.cfg", "gloz.dat", "quiet.glz", "rc"}));
}

// The level list entry of escape sequences, played from the menu under a shell:
// the pane's title and the attributes of what follows stay untouched.
TEST(TmuxEscape, LevelListEntryLeavesTitleAndAttributesAlone) {
    NEED_TMUX();
    TempDir dir;
    {
        std::ofstream list(dir.path / "gloz.dat", std::ios::binary);
        list << "x\x1b]0;PWNED\x07\x1b[31;5m\r\n";
    }
    Pane pane(dir.path, "bash --norc --noprofile -i");
    ASSERT_TRUE(waitFor([&] { return pane.title() != ""; }));
    const std::string title = pane.title();
    pane.keys(quote("PS1='$ '; " + quote(GLOZ_GAME_PC) + "; echo status $?") + " Enter");
    ASSERT_TRUE(waitFor([&] { return pane.shows("S - Speed: Normal"); })) << "the menu";
    pane.keys("Space");
    ASSERT_TRUE(waitFor([&] { return pane.shows("status 1"); }));
    EXPECT_EQ(pane.title(), title);
    EXPECT_NE(pane.title(), "PWNED");
    EXPECT_TRUE(pane.shows("Can't load: x←]0;PWNED•←[31;5m.glz"));
    const std::string attributed = pane.screenWithAttributes();
    EXPECT_EQ(attributed.find('\x1b'), std::string::npos)
        << "no colour, no blinking: " << attributed;
}

// Ctrl-Z, a resize that only the shell hears, fg: the game draws for the size
// the terminal has now, or says that it is too small.
TEST(TmuxEscape, ResizeWhileStoppedIsSeenOnContinuing) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    Pane pane(dir.path, "bash --norc --noprofile -i");
    ASSERT_TRUE(startFromShell(pane));

    auto stopAndResize = [&](int cols, int rows) {
        pane.keys("C-z");
        ASSERT_TRUE(waitFor([&] { return pane.gameState("gloz4-pc") == 'T'; }));
        ASSERT_TRUE(waitFor([&] { return pane.modes() == "0 1"; }));
        pane.resize(cols, rows);
        ASSERT_TRUE(waitFor([&] {
            return pane.format("#{window_width}x#{window_height}") ==
                   std::to_string(cols) + "x" + std::to_string(rows);
        }));
        pane.keys("fg Enter");
        ASSERT_TRUE(waitFor([&] { return pane.modes() == "1 0"; }));
    };

    // Larger: every cell two columns wide, centred, as the game starts in such a terminal.
    stopAndResize(100, 27);
    const std::string margin(10, ' ');
    EXPECT_TRUE(waitFor([&] { return pane.row(1 + 20) == margin + widen(banner); }))
        << pane.row(21);
    EXPECT_EQ(pane.row(1), margin + widen(walls()));

    // Below 40 x 25: the notice instead of a screen cut off.
    stopAndResize(40, 20);
    EXPECT_TRUE(waitFor([&] { return pane.row(0) == "Needs at least 40 x 25"; })) << pane.row(0);

    // Back to 40 x 25, by an ordinary resize, and the game plays on.
    pane.resize(40, 25);
    EXPECT_TRUE(waitFor([&] { return pane.row(20) == banner && pane.row(0) == walls(); }));
    pane.keys("Escape");
    EXPECT_TRUE(waitFor([&] { return fs::exists(dir.path / "game.rc"); }));
    EXPECT_EQ(readFile(dir.path / "game.rc"), "0\n");
}

}  // namespace
