// The window's menu in normal mode: characters from X key events with their
// case, keypad Enter, Esc and the close button; load errors after the window.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/sdl/levels.h"
#include "tests/sdl/session.h"

namespace {

using xs::Present;

// Drives the menu with real key events and judges it by the rows of the presented screens, the
// exit code and standard output. The fixture writes three levels and their list, start() brings up
// the menu, and press() ties a key to the line it changes. A second start() in the same directory
// shows what the first run saved. These rows count from 0, as they index Present::rows directly.
constexpr int levelRow = 12;
constexpr int speedRow = 13;
constexpr int videoRow = 14;
constexpr int delayRow = 15;

// The size is tested first, so a present with too few rows counts as not showing the text. Part of
// a line is enough: "L - Level: " matches whichever level is chosen.
bool shows(const Present& p, int row, const std::string& text) {
    return p.rows.size() > static_cast<size_t>(row) && p.rows[row].find(text) != std::string::npos;
}

class WindowMenu : public xs::WindowTest {
protected:
    void SetUp() override {
        xs::WindowTest::SetUp();
        // A skip or failure in the base SetUp only returns from it, so it has to be checked before
        // going on.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* name : {"alpha", "beta", "gamma"})
            xs::writeLevel(dir + "/" + name + ".glz", xs::room);
        // Binary mode keeps the \r\n as written. The temporary stream closes at the end of the
        // statement, so the list is complete before a game starts.
        std::ofstream(dir + "/gloz.dat", std::ios::binary) << "alpha\r\nbeta\r\ngamma\r\n";
    }

    void start() {
        launch(GLOZ_PC_SDL, {});
        ASSERT_NE(window, 0u) << game->err();
        ASSERT_TRUE(
            game->waitPresent([](const Present& p) { return shows(p, levelRow, "L - Level: "); }));
        // xdotool's keys go to the window that has the focus, so this must come before the first
        // key.
        xs::focus(*server, window);
    }

    // Types one key and waits for the menu line it should change.
    void press(const std::string& key, int row, const std::string& text) {
        server->xdotool("key " + key);
        EXPECT_TRUE(game->waitPresent([&](const Present& p) { return shows(p, row, text); }))
            << "after " << key << ": " << text;
    }
};

// Small and capital letters step in opposite directions: l goes from Alpha to Beta to Gamma, and L
// back to Beta.
TEST_F(WindowMenu, TakesLettersWithTheirCaseAndEscSaves) {
    start();
    press("l", levelRow, "L - Level: Beta");
    press("l", levelRow, "L - Level: Gamma");
    press("L", levelRow, "L - Level: Beta");
    press("s", speedRow, "S - Speed: Slow");
    press("V", videoRow, "V - Video Mode: Mono");
    press("k", delayRow, "K - KeyRepeat Delay: 6");
    // D puts back all four settings at once. The wait below keeps one present, so that speed and
    // video mode are read from the same screen as the delay.
    press("D", levelRow, "L - Level: Alpha");
    Present p;
    ASSERT_TRUE(
        game->waitPresent([](const Present& q) { return shows(q, delayRow, "Delay: 5"); }, &p));
    EXPECT_TRUE(shows(p, speedRow, "S - Speed: Normal"));
    EXPECT_TRUE(shows(p, videoRow, "V - Video Mode: Color"));
    press("S", speedRow, "S - Speed: All out!");
    press("K", delayRow, "K - KeyRepeat Delay: 4");
    server->xdotool("key Escape");
    EXPECT_EQ(game->waitExit(), 0);

    // The next run's menu starts from what was saved.
    start();
    // Delay 4 and "All out!" differ from what D set, 5 and Normal, so a run that had lost the
    // saved values would not pass.
    ASSERT_TRUE(game->waitPresent(
        [](const Present& q) { return shows(q, delayRow, "K - KeyRepeat Delay: 4"); }, &p));
    EXPECT_TRUE(shows(p, speedRow, "S - Speed: All out!"));
    EXPECT_TRUE(shows(p, levelRow, "L - Level: Alpha"));
}

TEST_F(WindowMenu, KeypadEnterPlaysAndClosingInPlayEndsWithZero) {
    start();
    press("l", levelRow, "L - Level: Beta");
    server->xdotool("key KP_Enter");
    EXPECT_TRUE(game->waitPresent(
        [](const Present& p) { return xs::find(p, "☻") == std::make_pair(1, 18); }));
    EXPECT_TRUE(game->waitPresent([](const Present& p) { return shows(p, 21, "BETA"); }));
    xs::closeWindow(*server, window);
    EXPECT_EQ(game->waitExit(), 0);
}

// The delay is moved from 5 to 6 first, so the second run can show 6 only if closing the window
// saved it.
TEST_F(WindowMenu, ClosingTheWindowInTheMenuSavesAsEscDoes) {
    start();
    press("k", delayRow, "K - KeyRepeat Delay: 6");
    xs::closeWindow(*server, window);
    EXPECT_EQ(game->waitExit(), 0);
    start();
    EXPECT_TRUE(game->waitPresent(
        [](const Present& p) { return shows(p, delayRow, "K - KeyRepeat Delay: 6"); }));
}

TEST_F(WindowMenu, ALevelThatCannotLoadIsALineOnStandardOutput) {
    // This replaces the fixture's list with a name that has no level file. The menu still opens,
    // and the load fails only when Space starts play.
    std::ofstream(dir + "/gloz.dat", std::ios::binary) << "missing\r\n";
    start();
    server->xdotool("key space");
    EXPECT_EQ(game->waitExit(), 1);
    EXPECT_EQ(game->out(), "Can't load: missing.glz\n");
}

// Standard output may be the terminal the window was started from: a list entry's
// control bytes reach it as the glyphs the game's screen shows, never as commands.
TEST_F(WindowMenu, ALevelNameOfEscapeSequencesReachesStandardOutputAsGlyphs) {
    // A hex escape runs on as long as hex digits follow; the ] and the backslash end these two.
    // The bytes 1B and 07 are expected below as ← and •.
    std::ofstream(dir + "/gloz.dat", std::ios::binary) << "x\x1b]0;PWNED\x07\r\n";
    start();
    server->xdotool("key space");
    EXPECT_EQ(game->waitExit(), 1);
    EXPECT_EQ(game->out(), "Can't load: x←]0;PWNED•.glz\n");
}

TEST_F(WindowMenu, ALevelFileThatCannotLoadInTestMode) {
    // In test mode the argument already carries .glz, and the message repeats it as given, whereas
    // a name from the list gets the ending added.
    game = std::make_unique<xs::Game>(server.get(), GLOZ_PC_SDL,
                                      std::vector<std::string>{"nothere.glz"}, dir);
    EXPECT_EQ(game->waitExit(), 1);
    EXPECT_EQ(game->out(), "Can't load: nothere.glz\n");
}

}  // namespace
