// Every way the game can end on a pseudo-terminal of the test's own gives the
// terminal back whole: screen modes, keyboard flags, settings, and no unread
// input left for the shell; and no text from a file steers the terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "ptyProcess_term.h"
#include "termFixtures_term.h"

namespace {

using namespace termtest;

// The desktop build playing the quiet level in test mode.
struct QuietGame {
    TempDir dir;
    PtyProcess game;
    explicit QuietGame(PtyProcess::Options options = {})
        : game((writeLevel(dir.path / "quiet.glz", quietLevel()), dir.path),
               {GLOZ_GAME_PC, "quiet.glz"}, options) {}
    bool playing() {
        return game.started() && game.waitFor([&] {
            return game.screen().row(20) == banner && game.screen().at(4, 18).ch == 2;
        });
    }
};

// The terminal as the program found it: main screen, cursor shown, keyboard
// flags pushed inside the alternate screen and popped before leaving it, pastes
// no longer marked, the line discipline echoing and editing lines again.
void expectGivenBack(PtyProcess& game) {
    const std::string& out = game.output();
    const size_t enter = out.find("\x1b[?1049h");
    const size_t push = out.find("\x1b[>");
    const size_t pop = out.rfind("\x1b[<u");
    const size_t leave = out.rfind("\x1b[?1049l");
    ASSERT_NE(push, std::string::npos) << "flags pushed";
    ASSERT_NE(pop, std::string::npos) << "flags popped";
    ASSERT_NE(leave, std::string::npos) << "alternate screen left";
    const size_t pasteOn = out.find("\x1b[?2004h");
    const size_t pasteOff = out.rfind("\x1b[?2004l");
    ASSERT_NE(pasteOn, std::string::npos) << "pastes marked";
    ASSERT_NE(pasteOff, std::string::npos) << "pastes unmarked";
    EXPECT_LT(enter, pasteOn);
    EXPECT_LT(pasteOn, pasteOff);
    EXPECT_LT(pasteOff, leave);
    EXPECT_LT(enter, push);
    EXPECT_LT(push, pop);
    EXPECT_LT(pop, leave);
    EXPECT_FALSE(game.screen().altScreen());
    EXPECT_TRUE(game.screen().cursorShown());
    const termios t = game.settings();
    EXPECT_TRUE(t.c_lflag & ECHO) << "echo back";
    EXPECT_TRUE(t.c_lflag & ICANON) << "canonical mode back";
    EXPECT_TRUE(t.c_lflag & ISIG) << "Ctrl-C a signal again";
}

std::string signalName(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return "RTMIN" + std::to_string(sig - SIGRTMIN);
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? abbrev : std::to_string(sig);
}

// Every signal whose default action ends a process, the real-time ones at both
// ends of their range among them.
std::vector<int> endingSignals() {
    return {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,  SIGABRT,      SIGBUS,  SIGFPE,
            SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM, SIGTERM,  SIGSTKFLT,    SIGXCPU, SIGVTALRM,
            SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, GivesTheTerminalBackThenEndsTheGameAsTheDefaultWould) {
    const int sig = GetParam();
    QuietGame q;
    ASSERT_TRUE(q.playing());
    kill(q.game.pid(), sig);
    EXPECT_EQ(q.game.exitCode(), 128 + sig) << "dies of the signal";
    expectGivenBack(q.game);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(endingSignals()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return signalName(info.param);
                         });

// A write past the file size limit or into a closed pipe fails instead of
// ending the game: the game plays on, and Esc still ends it as always.
class IgnoredSignal : public ::testing::TestWithParam<int> {};

TEST_P(IgnoredSignal, LeavesTheGamePlaying) {
    QuietGame q;
    ASSERT_TRUE(q.playing());
    kill(q.game.pid(), GetParam());
    q.game.run(300);
    EXPECT_FALSE(q.game.ended());
    EXPECT_TRUE(q.game.screen().altScreen());
    q.game.send("\x1b[C");
    EXPECT_TRUE(q.game.waitFor([&] { return q.game.screen().at(5, 18).ch == 2; }))
        << "Gloz still walks";
    q.game.send("\x1b[1;1:3C\x1b[27u");
    EXPECT_EQ(q.game.exitCode(), 0);
    expectGivenBack(q.game);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignal, ::testing::Values(SIGPIPE, SIGXFSZ),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return signalName(info.param);
                         });

// Keys typed while the game ends were typed for the game: the shell after it
// must not run them. The game is stopped so that the keys are surely unread when
// the signal that ends it comes.
TEST(PtyEscape, UnreadInputIsDiscardedOnTheWayOut) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalName(sig));
        QuietGame q;
        ASSERT_TRUE(q.playing());
        ASSERT_TRUE(q.game.holdTerminal());
        kill(q.game.pid(), SIGSTOP);
        ASSERT_TRUE(q.game.waitFor([&] { return q.game.state() == 'T'; }));
        q.game.send("rm -rf important\r");
        q.game.run(100);
        kill(q.game.pid(), sig);
        kill(q.game.pid(), SIGCONT);
        EXPECT_EQ(q.game.exitCode(), 128 + sig);
        expectGivenBack(q.game);
        EXPECT_EQ(q.game.pendingInput(), "") << "nothing left for the shell to read";
    }
}

// The bytes that reached the terminal after the game gave it back.
std::string afterRestore(const std::string& out) {
    const size_t leave = out.rfind("\x1b[?1049l");
    return leave == std::string::npos ? out : out.substr(leave + 8);
}

// True when the text holds no control code: only the line end, and UTF-8 with no
// C1 control among its characters.
bool noControlCodes(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\r' || c == '\n') continue;
        if (c < 0x20 || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0)
            return false;
        if (c >= 0x80 && c < 0xC0) return false;  // a stray byte, as an 8-bit terminal's C1 control
        if (c >= 0xC0) {
            const size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            for (size_t k = 1; k < n; ++k)
                if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                    return false;
            i += n - 1;
        }
    }
    return true;
}

bool screenHas(const PtyProcess& game, const std::string& text) {
    for (int y = 0; y < 25; ++y)
        if (game.screen().row(y).find(text) != std::string::npos) return true;
    return false;
}

// A level list whose entry is made of escape sequences: the game cannot load it
// and names it on the restored terminal, every control character as the glyph
// the game's own screen shows for it (ESC as ←, BEL as •).
TEST(PtyEscape, LevelListEntryNeverReachesTheTerminalAsControlCodes) {
    struct Case {
        const char* what;
        std::string entry;
        std::string shown;  // as the message gives it, glyphs for the control codes
    };
    const Case cases[] = {
        {"title and blinking red", "x\x1b]0;PWNED\x07\x1b[31;5m", "x←]0;PWNED•←[31;5m"},
        {"clipboard", "\x1b]52;c;cm0gLXJmIH4=\x07", "←]52;c;cm0gLXJmIH4=•"},
        {"clear screen, 8-bit CSI, DEL",
         "\x1b[2J\x9b"
         "31m\x7f",
         "←[2J¢31m⌂"},
        {"backspaces over the name", "evil\b\b\b\bgood", "evil◘◘◘◘good"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        {
            std::ofstream list(dir.path / "gloz.dat", std::ios::binary);
            list << c.entry << "\r\n";
        }
        PtyProcess game(dir.path, {GLOZ_GAME_PC}, {});
        ASSERT_TRUE(game.waitFor([&] { return screenHas(game, "S - Speed: Normal"); }))
            << "the menu";
        game.send(" ");
        EXPECT_EQ(game.exitCode(), 1);
        const std::string after = afterRestore(game.output());
        EXPECT_EQ(after, "Can't load: " + c.shown + ".glz\r\n");
        EXPECT_TRUE(noControlCodes(after)) << after;
        EXPECT_FALSE(game.screen().altScreen());
    }
}

// A test-mode level whose name is escape sequences, named on the restored
// terminal the same way.
TEST(PtyEscape, LevelNameFromTheCommandLineIsShownTheSameWay) {
    TempDir dir;
    PtyProcess game(dir.path, {GLOZ_GAME_PC, "\x1b]0;PWNED\x07"}, {});
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_EQ(afterRestore(game.output()), "Can't load: ←]0;PWNED•\r\n");
}

}  // namespace
