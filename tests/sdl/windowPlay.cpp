// The window in play, in test mode on a small level: real X key events through
// xdotool, and a virtual game controller.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/sdl/levels.h"
#include "tests/sdl/session.h"

namespace {

using xs::Present;

constexpr int floorRow = 18;

// Gloz's place on a present's screen.
std::pair<int, int> gloz(const Present& p) { return xs::find(p, "☻"); }

class WindowPlay : public xs::WindowTest {
protected:
    void SetUp() override {
        xs::WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        xs::writeLevel(dir + "/room.glz", xs::room);
    }

    // Starts a program in test mode on the room and waits for Gloz on the screen.
    void start(const std::string& program = GLOZ_PC_SDL, const std::vector<std::string>& env = {}) {
        launch(program, {"room.glz"}, env);
        ASSERT_NE(window, 0u) << game->err();
        ASSERT_TRUE(game->waitPresent(
            [](const Present& p) { return gloz(p) == std::make_pair(1, floorRow); }));
        xs::focus(*server, window);
    }

    // Gloz's place once the screen has stood still for a second.
    std::pair<int, int> settled() {
        std::pair<int, int> at{-1, -1};
        size_t count = 0;
        int64_t since = xs::monotonicUs();
        xs::waitFor([&] {
            const xs::Trace t = game->trace();
            if (t.presents.size() != count) {
                count = t.presents.size();
                since = xs::monotonicUs();
                if (!t.presents.empty()) at = gloz(t.presents.back());
                return false;
            }
            return xs::monotonicUs() - since > 1'000'000;
        });
        return at;
    }

    // The highest row Gloz reached and the furthest column, over every present.
    std::pair<int, int> highestAndFurthest() {
        int top = 99;
        int right = -1;
        for (const Present& p : game->trace().presents) {
            const auto [x, y] = gloz(p);
            if (x < 0) continue;
            top = std::min(top, y);
            right = std::max(right, x);
        }
        return {top, right};
    }

    // Space held, Right tapped under it, Space let go a second later.
    void spaceHeldThenRight() {
        server->xdotool("keydown space");
        xs::sleepMs(150);
        tap("Right", 150);
        xs::sleepMs(1000);
        server->xdotool("keyup space");
    }
};

TEST_F(WindowPlay, RightPressedAndReleasedAfterATenthMovesOneCell) {
    start();
    tap("Right", 100);
    EXPECT_EQ(settled(), std::make_pair(2, floorRow));
    EXPECT_EQ(highestAndFurthest().second, 2);
}

TEST_F(WindowPlay, RightHeldForASecondWalksToTheWall) {
    start();
    tap("Right", 1000);
    EXPECT_EQ(settled(), std::make_pair(8, floorRow));
}

TEST_F(WindowPlay, SpaceHeldThenRightJumpsOnce) {
    start();
    spaceHeldThenRight();
    // One jump: six columns on, three rows up at its top, back on the floor.
    EXPECT_EQ(settled(), std::make_pair(7, floorRow));
    EXPECT_EQ(highestAndFurthest(), std::make_pair(floorRow - 3, 7));
}

TEST_F(WindowPlay, EscEndsWithExitCodeZero) {
    start();
    // The frame reads Esc as held, so a tap shorter than a frame may go unseen.
    tap("Escape", 200);
    EXPECT_EQ(game->waitExit(), 0);
    EXPECT_EQ(game->out(), "");
}

TEST_F(WindowPlay, ClosingTheWindowEndsAtOnceWithExitCodeZero) {
    start();
    xs::closeWindow(*server, window);
    EXPECT_EQ(game->waitExit(), 0);
}

TEST_F(WindowPlay, FocusLostWhileRightIsHeldStopsGloz) {
    start();
    server->xdotool("keydown Right");
    ASSERT_TRUE(game->waitPresent([](const Present& p) { return gloz(p).first >= 2; }));
    xs::dropFocus(*server);
    // The break of the grey Right key comes from the focus loss, with Right still down.
    ASSERT_TRUE(xs::waitFor([&] {
        for (auto [us, b] : game->trace().bytes)
            if (b == 0xCD) return true;
        return false;
    }));
    const auto stopped = settled();
    server->xdotool("keyup Right");
    EXPECT_EQ(stopped.second, floorRow);
    EXPECT_LT(stopped.first, 8) << "he walked on to the wall";
    EXPECT_EQ(settled(), stopped);
}

TEST_F(WindowPlay, ControllerPluggedInDuringPlayDpadRightMovesOneCell) {
    start(GLOZ_PAD_DRIVER, {"GLOZ_PAD_SCRIPT=300 attach;1500 right 1;1600 right 0"});
    EXPECT_TRUE(game->waitPresent([](const Present& p) { return gloz(p).first == 2; }));
    EXPECT_EQ(settled(), std::make_pair(2, floorRow));
    EXPECT_EQ(highestAndFurthest().second, 2);
}

TEST_F(WindowPlay, ControllerSouthButtonWithDpadRightJumps) {
    start(GLOZ_PAD_DRIVER,
          {"GLOZ_PAD_SCRIPT=300 attach;1500 a 1;1650 right 1;1800 right 0;2800 a 0"});
    EXPECT_TRUE(game->waitPresent([](const Present& p) { return gloz(p).first == 7; }));
    EXPECT_EQ(settled(), std::make_pair(7, floorRow));
    EXPECT_EQ(highestAndFurthest(), std::make_pair(floorRow - 3, 7));
}

TEST_F(WindowPlay, ControllerStickRightMovesOneCell) {
    start(GLOZ_PAD_DRIVER, {"GLOZ_PAD_SCRIPT=300 attach;1500 lx 30000;1600 lx 0"});
    EXPECT_TRUE(game->waitPresent([](const Present& p) { return gloz(p).first == 2; }));
    EXPECT_EQ(settled(), std::make_pair(2, floorRow));
}

TEST_F(WindowPlay, ControllerBackEndsWithExitCodeZero) {
    start(GLOZ_PAD_DRIVER, {"GLOZ_PAD_SCRIPT=300 attach;1500 back 1;1600 back 0"});
    EXPECT_EQ(game->waitExit(), 0);
}

// GLOZ_RECORD in the window: the demo runner plays the recording to the screen
// the window last presented before Esc.
TEST_F(WindowPlay, RecordedKeysPlayBackInTheDemoRunnerToTheSameScreen) {
    start(GLOZ_PC_SDL, {"GLOZ_RECORD=" + dir + "/run.keys"});
    tap("Right", 100);
    xs::sleepMs(300);
    spaceHeldThenRight();
    tap("Right", 600);
    ASSERT_NE(settled().first, 1) << "he moved";
    const std::vector<std::string> shown = game->trace().presents.back().rows;
    tap("Escape", 200);
    ASSERT_EQ(game->waitExit(), 0);

    std::ifstream in(dir + "/run.keys");
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The frame that saw Esc ended the game before it was shown: stop before it.
    const size_t esc = script.find(" Esc down\n");
    ASSERT_NE(esc, std::string::npos) << script;
    const int escTick = std::atoi(script.c_str() + script.rfind('\n', esc) + 1);
    std::ofstream(dir + "/replay.keys") << script << "end " << escTick << "\n";

    const std::string cmd = "cd '" + dir + "' && '" GLOZ_DEMO_PC "' room.glz replay.keys";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    ASSERT_EQ(line, "screen 40x25") << out;
    for (size_t y = 0; y < 25; ++y) {
        std::getline(lines, line);
        std::string want = y < shown.size() ? shown[y] : "";
        want.erase(want.find_last_not_of(' ') + 1);
        EXPECT_EQ(line, want) << "row " << y + 1;
    }
}

TEST_F(WindowPlay, PalmtopWindowHasItsTitleAndEndsOnEsc) {
    launch(GLOZ_PALM_SDL, {"room.glz"});
    ASSERT_NE(window, 0u) << game->err();
    std::string cmd =
        "DISPLAY=" + server->display() + " xdotool getwindowname " + std::to_string(window);
    std::FILE* p = popen(cmd.c_str(), "r");
    char name[64] = {};
    ASSERT_NE(p, nullptr);
    ASSERT_NE(std::fgets(name, sizeof name, p), nullptr);
    pclose(p);
    EXPECT_STREQ(name, "Gloz IV palmtop\n");
    // Its map window shows rows 0 to 13: the panel's row 15 shows the score.
    EXPECT_TRUE(game->waitPresent(
        [](const Present& q) { return q.rows[15].find("Score:") != std::string::npos; }));
    xs::focus(*server, window);
    tap("Escape", 200);
    EXPECT_EQ(game->waitExit(), 0);
}

}  // namespace
