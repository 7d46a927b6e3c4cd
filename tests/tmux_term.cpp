// The real programs in a terminal: tmux panes of a private server, and plain
// processes without a terminal. tmux reports no key releases, so the game there
// runs on the fallback keyboard.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "termFixtures_term.h"
#include "tests/support/tmuxPane.h"

namespace {

using namespace termtest;

TEST(TmuxTerm, ShowsTheLevelAndLeavesOnEsc) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    Pane pane(dir.path, quote(GLOZ_GAME_PC) + " quiet.glz");
    ASSERT_TRUE(waitFor([&] { return pane.row(20) == banner; })) << pane.row(20);
    EXPECT_EQ(pane.modes(), "1 0");
    auto s = pane.screen();
    ASSERT_GE(s.size(), 21u);
    EXPECT_EQ(s[0], walls());
    // The maker, or the roller that waits on it once the rollers are placed.
    EXPECT_TRUE(s[1] == room(std::string(35, ' ') + "█¥") ||
                s[1] == room(std::string(35, ' ') + "█○"))
        << s[1];
    EXPECT_EQ(s[2], room(std::string(35, ' ') + "███"));
    EXPECT_EQ(s[18], room("   ☻" + std::string(34, ' '))) << "Gloz stands where the start tile was";
    EXPECT_EQ(s[19], walls());
    pane.keys("Escape");
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_EQ(pane.modes(), "0 1");
    EXPECT_EQ(pane.stderrText(), "");
}

TEST(TmuxTerm, WideTerminalShowsCellsTwoColumnsWideAndCentred) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    Pane pane(dir.path, quote(GLOZ_GAME_PC) + " quiet.glz", 100, 27);
    const std::string margin(10, ' ');
    ASSERT_TRUE(waitFor([&] { return pane.row(1 + 20) == margin + widen(banner); }))
        << pane.row(21);
    EXPECT_EQ(pane.row(1), margin + widen(walls()));
    EXPECT_EQ(pane.row(1 + 18), margin + widen(room("   ☻" + std::string(34, ' '))));
    EXPECT_EQ(pane.row(0), "");
    pane.keys("Escape");
    EXPECT_EQ(pane.exitStatus(), 0);
}

TEST(TmuxTerm, MissingLevelRestoresTheTerminalAndSaysSo) {
    NEED_TMUX();
    TempDir dir;
    Pane pane(dir.path, quote(GLOZ_GAME_PC) + " nosuch.glz");
    EXPECT_EQ(pane.exitStatus(), 1);
    EXPECT_EQ(pane.modes(), "0 1");
    EXPECT_EQ(pane.row(0), "Can't load: nosuch.glz");
}

TEST(TmuxTerm, LevelWithoutMakerSaysSoOnTheRestoredScreen) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "nomaker.glz", quietLevel(false));
    Pane pane(dir.path, quote(GLOZ_GAME_PC) + " nomaker.glz");
    EXPECT_EQ(pane.exitStatus(), 1);
    EXPECT_EQ(pane.modes(), "0 1");
    EXPECT_EQ(pane.row(0), "Not enough makers!");
}

TEST(TmuxTerm, TooSmallTerminalIsRefusedWithoutTouchingIt) {
    NEED_TMUX();
    for (const char* game : {GLOZ_GAME_PC, GLOZ_GAME_PALM}) {
        TempDir dir;
        writeLevel(dir.path / "quiet.glz", quietLevel());
        Pane pane(dir.path, quote(game) + " quiet.glz", 30, 20);
        EXPECT_EQ(pane.exitStatus(), 1);
        const std::string name = fs::path(game).filename().string();
        EXPECT_EQ(pane.stderrText(),
                  name + ": needs a terminal of at least 40 x 25 (this one is 30 x 20)\n");
        EXPECT_EQ(pane.modes(), "0 1");
        for (const auto& r : pane.screen())
            EXPECT_EQ(r, "") << "nothing was written to the terminal";
    }
}

TEST(TmuxTerm, SignalsLeaveTheTerminalRestored) {
    NEED_TMUX();
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
        TempDir dir;
        writeLevel(dir.path / "quiet.glz", quietLevel());
        Pane pane(dir.path, quote(GLOZ_GAME_PC) + " quiet.glz");
        ASSERT_TRUE(waitFor([&] { return pane.row(20) == banner; })) << sig;
        int pid = pane.gamePid("gloz4-pc");
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        EXPECT_EQ(pane.exitStatus(), 128 + sig) << "dies of the signal, as if it were not caught";
        EXPECT_EQ(pane.modes(), "0 1") << sig;
    }
}

TEST(TmuxTerm, CtrlCEndsWithCode130) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    Pane pane(dir.path, quote(GLOZ_GAME_PC) + " quiet.glz");
    ASSERT_TRUE(waitFor([&] { return pane.row(20) == banner; }));
    pane.keys("C-c");
    EXPECT_EQ(pane.exitStatus(), 130);
    EXPECT_EQ(pane.modes(), "0 1");
}

// Under a shell with job control, as a player runs it: Ctrl-Z stops the game
// with the terminal given back, fg brings the game back whole.
TEST(TmuxTerm, StopGivesTheTerminalBackAndContinueRepaints) {
    NEED_TMUX();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    Pane pane(dir.path, "bash --norc --noprofile -i");
    ASSERT_TRUE(startFromShell(pane));
    pane.keys("C-z");
    EXPECT_TRUE(waitFor([&] { return pane.modes() == "0 1"; })) << pane.modes();
    // The shell reports the job stopped as soon as the subshell stops; a continue
    // sent before the game itself has stopped would be lost, which no player typing
    // fg could ever manage, so wait for the game to be stopped.
    EXPECT_TRUE(waitFor([&] { return pane.gameState("gloz4-pc") == 'T'; }));
    pane.keys("fg Enter");
    EXPECT_TRUE(waitFor([&] { return pane.modes() == "1 0"; })) << pane.modes();
    EXPECT_TRUE(waitFor([&] { return pane.row(20) == banner && pane.row(0) == walls(); }))
        << "the whole screen is painted again";
    pane.keys("Escape");
    EXPECT_TRUE(waitFor([&] { return fs::exists(dir.path / "game.rc"); }));
    EXPECT_EQ(readFile(dir.path / "game.rc"), "0\n");
    EXPECT_EQ(pane.modes(), "0 1");
}

// Without a terminal: the command line is checked first, then the terminal.
TEST(ProcessTerm, BadCommandLineWritesNoEscapeSequence) {
    for (const char* game : {GLOZ_GAME_PC, GLOZ_GAME_PALM}) {
        TempDir dir;
        int status = 0;
        std::string outText =
            run(quote(game) + " a b 2>" + quote((dir.path / "err").string()), &status);
        EXPECT_EQ(outText, "Bad command line!\n");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(readFile(dir.path / "err"), "");
    }
}

TEST(ProcessTerm, NoTerminalIsOneLineAndCodeOne) {
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    int status = 0;
    std::string outText = run("cd " + quote(dir.path.string()) + " && " + quote(GLOZ_GAME_PC) +
                                  " quiet.glz </dev/null 2>err",
                              &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(outText, "") << "nothing on standard output, no escape sequence";
    EXPECT_EQ(readFile(dir.path / "err"),
              "gloz4-pc: needs a terminal (standard input and output must be one)\n");
}

}  // namespace
