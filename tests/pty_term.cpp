// The real gloz4-pc in a pseudo-terminal of the test's own, which answers the
// keyboard protocol query as a terminal with true key releases does and sends
// press, repeat and release events.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <utility>

#include "ptyProcess_term.h"
#include "termFixtures_term.h"
#include "tests/support/caseName.h"

namespace {

using namespace termtest;

PtyProcess::Options answering(bool protocol) {
    PtyProcess::Options options;
    options.protocol = protocol;
    return options;
}

// The game on a 40 x 25 pseudo-terminal, its output replayed on a model terminal.
class PtyGame : public PtyProcess {
public:
    PtyGame(const fs::path& dir, const std::string& level, bool protocol)
        : PtyProcess(dir, {GLOZ_GAME_PC, level}, answering(protocol)) {}

    // Gloz's cell on the model screen, or (-1, -1).
    std::pair<int, int> gloz() const {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                if (screen().at(x, y).ch == 2) return {x, y};
        return {-1, -1};
    }
};

// Gloz on the floor at column 4 of row 18, 34 free cells to his right.
struct Started {
    TempDir dir;
    PtyGame game;
    explicit Started(bool protocol = true)
        : game((writeLevel(dir.path / "quiet.glz", quietLevel()), dir.path), "quiet.glz",
               protocol) {}
};

bool started(PtyGame& g) {
    return g.started() &&
           g.waitFor([&] { return g.screen().row(20) == banner && g.gloz().first == 4; });
}

// Keyboard flags pushed after entering the alternate screen, and popped before
// leaving it, on the way out.
void expectFlagsPoppedOnExit(const std::string& out) {
    size_t enter = out.find("\x1b[?1049h");
    size_t push = out.find("\x1b[>");
    size_t pop = out.rfind("\x1b[<u");
    size_t leave = out.rfind("\x1b[?1049l");
    ASSERT_NE(push, std::string::npos) << "flags pushed";
    ASSERT_NE(pop, std::string::npos) << "flags popped";
    ASSERT_NE(leave, std::string::npos) << "alternate screen left";
    EXPECT_LT(enter, push);
    EXPECT_LT(push, pop);
    EXPECT_LT(pop, leave);
}

TEST(PtyTerm, HeldRightWalksThenStops) {
    Started s;
    ASSERT_TRUE(started(s.game));
    // A tap first: an arrow's press looks the same with the protocol and without
    // it, and its own release shows that this terminal speaks the protocol.
    s.game.send("\x1b[C");
    s.game.run(100);
    s.game.send("\x1b[1;1:3C");
    ASSERT_TRUE(s.game.waitFor([&] { return s.game.gloz().first == 5; }, 2000))
        << "one step for the tap";
    s.game.run(300);
    ASSERT_EQ(s.game.gloz().first, 5);
    s.game.send("\x1b[C");  // press, and no repeats: the protocol says when it goes up
    s.game.run(1000);
    s.game.send("\x1b[1;1:3C");
    s.game.run(100);
    // One step for the press; then, with the key repeat delay of 5, a step in
    // every frame whose hold count exceeds 5, up to and including the frame that
    // sees the release. About 18.2 frames in the second: 13 to 16 steps, allowing
    // a frame either way for the test's own timing.
    const int x = s.game.gloz().first;
    EXPECT_GE(x, 5 + 13);
    EXPECT_LE(x, 5 + 16);
    s.game.run(700);
    EXPECT_EQ(s.game.gloz().first, x) << "stops once the key is up";
    EXPECT_EQ(s.game.gloz().second, 18);
    s.game.send("\x1b[27u");
    EXPECT_EQ(s.game.exitCode(), 0);
}

TEST(PtyTerm, SpaceAndRightTogetherJump) {
    Started s;
    ASSERT_TRUE(started(s.game));
    s.game.send("\x1b[32u");  // Space down
    s.game.send("\x1b[C");    // Right down
    EXPECT_TRUE(s.game.waitFor(
        [&] { return s.game.gloz().second >= 0 && s.game.gloz().second < 18; }, 2000))
        << "Gloz leaves the floor";
    s.game.send("\x1b[1;1:3C\x1b[32;1:3u");
    EXPECT_TRUE(s.game.waitFor([&] { return s.game.gloz().second == 18; }, 3000)) << "and lands";
    EXPECT_GT(s.game.gloz().first, 4) << "to the right";
    s.game.send("\x1b[27u");
    EXPECT_EQ(s.game.exitCode(), 0);
}

TEST(PtyTerm, EscEndsTestModeAndPopsTheFlags) {
    Started s;
    ASSERT_TRUE(started(s.game));
    s.game.send("\x1b[27u");
    EXPECT_EQ(s.game.exitCode(), 0);
    expectFlagsPoppedOnExit(s.game.output());
    EXPECT_FALSE(s.game.screen().altScreen());
    EXPECT_TRUE(s.game.screen().cursorShown());
}

TEST(PtyTerm, CtrlCEventEndsWithCode130AndPopsTheFlags) {
    Started s;
    ASSERT_TRUE(started(s.game));
    s.game.send("\x1b[99;5u");
    EXPECT_EQ(s.game.exitCode(), 130);
    expectFlagsPoppedOnExit(s.game.output());
}

TEST(PtyTerm, SignalsPopTheFlags) {
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
        Started s;
        ASSERT_TRUE(started(s.game));
        ASSERT_GT(s.game.pid(), 0);
        kill(s.game.pid(), sig);
        EXPECT_EQ(s.game.exitCode(), 128 + sig);
        expectFlagsPoppedOnExit(s.game.output());
        EXPECT_FALSE(s.game.screen().altScreen()) << sig;
        EXPECT_TRUE(s.game.screen().cursorShown()) << sig;
    }
}

// A terminal that answers only the device attributes request gets no flags.
TEST(PtyTerm, NoProtocolAnswerMeansNoFlags) {
    Started s(false);
    ASSERT_TRUE(started(s.game));
    s.game.send("\x1b");
    EXPECT_EQ(s.game.exitCode(), 0);
    EXPECT_EQ(s.game.output().find("\x1b[>"), std::string::npos);
    EXPECT_EQ(s.game.output().find("\x1b[<u"), std::string::npos);
}

// The lives on the panel, or -1.
int livesShown(const PtyGame& g) {
    for (int y = 20; y < 25; ++y) {
        const std::string row = g.screen().row(y);
        const size_t at = row.find("Lives: ");
        if (at != std::string::npos) return std::atoi(row.c_str() + at + 7);
    }
    return -1;
}

// Keys in the legacy form where the terminal speaks the protocol: a paste, or an
// arrow before the terminal has shown that its arrows get releases. Each is a
// tap, as in the fallback; a bracketed paste is no keys at all.
struct LegacyCase {
    const char* name;
    const char* bytes;
    int cells;      // Gloz's steps to the right
    int livesLost;  // at most
};

class LegacyKeysInProtocolMode : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyKeysInProtocolMode, AreTaps) {
    const LegacyCase& c = GetParam();
    Started s;
    ASSERT_TRUE(started(s.game)) << c.name;
    ASSERT_EQ(livesShown(s.game), 4) << c.name;
    s.game.send(c.bytes);
    // Long enough for a hit's pause and for a stuck key to walk far.
    s.game.run(3500);
    EXPECT_EQ(s.game.gloz().first, 4 + c.cells) << c.name;
    EXPECT_GE(livesShown(s.game), 4 - c.livesLost) << c.name;
    if (c.livesLost > 0) {
        EXPECT_EQ(livesShown(s.game), 3) << c.name << ": the one life it costs";
    }
    s.game.send("\x1b[27u");
    EXPECT_EQ(s.game.exitCode(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    PtyTerm, LegacyKeysInProtocolMode,
    ::testing::Values(LegacyCase{"legacy Right", "\x1b[C", 1, 0},
                      LegacyCase{"legacy Right in application mode", "\x1bOC", 1, 0},
                      LegacyCase{"a plain k", "k", 0, 1},
                      LegacyCase{"k pasted four times", "kkkk", 0, 1},
                      LegacyCase{"a bracketed paste", "\x1b[200~kkkk\x1b[C\x1b[C\x1b[201~", 0, 0}),
    [](const auto& info) { return support::caseName(info.param.name); });

}  // namespace
