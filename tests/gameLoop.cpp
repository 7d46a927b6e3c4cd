// Program entry and the frame loop: the command line, load failures, pacing, the
// hold counters, the roller turns and Esc.
#include <cstring>

#include "platform/platform.h"
#include "tests/support.h"

namespace {

// Gloz walled in on every side and the maker sealed off: nothing can move or
// hit, so the frames can be counted by the keys alone.
void writeQuietLevel(const char* name) {
    support::writeLevel(name, {
                                  "████████",
                                  "█¥█▓▓▓▓█",
                                  "███▓☺▓▓█",
                                  "████████",
                              });
}

// Speed fills bytes 3 and 4, low byte first, so 1 is stored as 01 00 and -1 as FF FF; the other
// five bytes are the same for every caller.
void writeOptions(int16_t speed) {
    const uint8_t bytes[7] = {
        0, 1, 0, static_cast<uint8_t>(speed & 0xFF), static_cast<uint8_t>((speed >> 8) & 0xFF),
        1, 5};
    // The length is given because the first byte is zero: taken as a C string, the array would end
    // at once and the file would be empty.
    support::writeFile("gloz.cfg", std::string(reinterpret_cast<const char*>(bytes), 7));
}

TEST_F(GameTest, BadCommandLineLeavesTheScreenUntouched) {
    const std::string longName(100, 'n');
    struct Case {
        // The last case holds a pointer into longName, so that string has to outlive the array.
        std::vector<const char*> args;
    } cases[] = {{{"a", "b"}}, {{"a", "b", "c"}}, {{longName.c_str()}}};
    for (const auto& c : cases) {
        sim::reset();
        EXPECT_EQ(support::runGame(c.args), 1);
        EXPECT_EQ(sim::stdoutText(), "Bad command line!\n");
        EXPECT_EQ(sim::screen().cols(), 80) << "the text mode was never set";
        // A blank row dumps as a bare newline, so an untouched screen is 25 of them.
        EXPECT_EQ(sim::screen().dumpText(), std::string(25, '\n'));
    }
}

TEST_F(GameTest, EightyOneCharacterNameIsStillAName) {
    // Exit code 1 is also what a bad command line gives, so only the message shows that the name
    // was accepted and that loading then failed.
    const std::string name(81, 'n');
    EXPECT_EQ(support::runGame({name.c_str()}), 1);
    EXPECT_EQ(sim::stdoutText(), "Can't load: " + name + "\n");
}

TEST_F(GameTest, LoadFailuresRestoreTheScreenAndNameTheFile) {
    struct Case {
        const char* what;
        const char* list;  // nullptr: no gloz.dat
        const char* arg;   // nullptr: normal mode
        const char* message;
    } cases[] = {
        {"missing test level", nullptr, "nosuch.glz", "Can't load: nosuch.glz\n"},
        {"no extension added", nullptr, "nosuch", "Can't load: nosuch\n"},
        {"no level list", nullptr, nullptr, "Can't load: [NOT_FOUND]\n"},
        {"empty level list", "", nullptr, "Can't load: [DONE]\n"},
        {"listed file missing", "gone\r\n", nullptr, "Can't load: gone.glz\n"},
    };
    for (const auto& c : cases) {
        sim::reset();
        resetGlobals();
        // A list left by the previous case would hide the difference between no gloz.dat (nullptr)
        // and an empty one (""), which give different messages.
        std::filesystem::remove("gloz.dat");
        if (c.list) support::writeFile("gloz.dat", c.list);
        // The end tick bounds a case that wrongly loads: it would stop at tick 50 with exited
        // false instead of running on.
        auto r = support::play("menu Space\nend 50\n", c.arg ? c.arg : "");
        EXPECT_TRUE(r.exited) << c.what;
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(sim::stdoutText(), c.message) << c.what;
        EXPECT_EQ(sim::screen().cols(), 80) << c.what;
        EXPECT_EQ(sim::screen().cursorShape(), platform::cursorNormal) << c.what;
        EXPECT_EQ(platform::getKeyHandler(), nullptr) << c.what << ": keyboard given back";
    }
}

TEST_F(GameTest, TestModeDrawsTheLevelAndEscEndsItWithCodeZero) {
    writeQuietLevel("q.glz");
    auto r = support::play("5 Esc down\nend 100\n", "q.glz");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(sim::now(), 5) << "the Esc frame returns without waiting";
    EXPECT_EQ(sim::screen().cols(), 80);
    EXPECT_EQ(platform::getKeyHandler(), nullptr);
    // Six frames of three make 18 turns, two full rounds of the nine rollers, so the index is back
    // at 0.
    EXPECT_EQ(currRoller, 0) << "frames 0 to 5 moved six times three rollers";
    EXPECT_EQ(sim::stdoutText(), "");
}

TEST_F(GameTest, NormalModeStartsAtTheFirstListedLevel) {
    writeQuietLevel("one.glz");
    support::writeFile("gloz.dat", "one\r\n");
    auto r = support::play("menu Space\nend 3\n");
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(level, 1);
    EXPECT_STREQ(levelName, "one.glz");
    EXPECT_EQ(support::screenRow(0), "████████");
    // The maker's cell, ☺ in the level file, shows the roller waiting there.
    EXPECT_EQ(support::screenRow(2), "███▓☻▓▓█");
    EXPECT_EQ(support::screenRow(build::palmtop ? 14 : 20),
              build::palmtop ? "            Gloz4.0g3 HP95lx" : "             Gloz 4.0g Beta");
    // Column 13 lies inside the centred text in both builds: the G after 13 blanks on the desktop,
    // the l after 12 on the palmtop.
    EXPECT_EQ(sim::screen().at(13, build::palmtop ? 14 : 20).attr, build::palmtop ? 7 : 8);
    EXPECT_EQ(sim::screen().cursorShape(), platform::cursorHidden);
    if constexpr (build::palmtop) {
        EXPECT_EQ(win.top, 0);
        EXPECT_EQ(win.bottom, 13);
    }
}

TEST_F(GameTest, FramesKeepThePaceOfEachSpeed) {
    struct Case {
        int16_t speed;
        int32_t endTick;
        int frames;
    } cases[] = {
        {0, 12, 12},  // one frame per tick
        {1, 12, 6},   // one frame per two ticks
        {1, 13, 7},
        // No wait at all: the sim charges a tick of work for every
        // sim::busyReadsPerTick clock reads, and a frame that never waits reads twice.
        {-1, 12, 12 * sim::busyReadsPerTick / 2},
    };
    // A frame due at the end tick itself is not run. At speed 1 frames start at ticks 0, 2, 4 and
    // so on, so ending at 12 gives six and ending at 13 adds the one at tick 12.
    for (auto [speed, endTick, frames] : cases) {
        sim::reset();
        resetGlobals();
        writeQuietLevel("q.glz");
        writeOptions(speed);
        // Right held from the start counts one per frame.
        support::play("0 Right down\nend " + std::to_string(endTick) + "\n", "q.glz");
        // The counter equals the number of frames only below its cap of 255, so a longer run could
        // not be measured this way.
        EXPECT_EQ(keyCount[scanRight], frames) << "speed " << speed;
    }
}

TEST_F(GameTest, HoldCountersClimbToTheirCapAndDropOnRelease) {
    writeQuietLevel("q.glz");
    const char* script = "0 Right down\n0 Up down\n2 Up up\n300 Right up\n";
    support::play(std::string(script) + "end 300\n", "q.glz");
    // Ticks 0 to 299 give 300 frames; a byte that wrapped instead of stopping would hold 44.
    EXPECT_EQ(keyCount[scanRight], 255);
    EXPECT_EQ(keyCount[scanUp], 0);
    EXPECT_EQ(keyCount[scanLeft], 0);
    // One tick more lets the release at tick 300 take effect, and a single frame without the key
    // takes the counter from 255 straight to 0.
    support::play(std::string(script) + "end 301\n", "q.glz");
    EXPECT_EQ(keyCount[scanRight], 0) << "released before frame 300";
    // Up was down at the frames of ticks 0 and 1.
    support::play(std::string(script) + "end 2\n", "q.glz");
    EXPECT_EQ(keyCount[scanUp], 2);
    EXPECT_EQ(keyPressed[scanUp], 0) << "press flags are cleared every frame";
}

TEST_F(GameTest, RollerTurnsCycleThroughAllNine) {
    writeQuietLevel("q.glz");
    // Each frame advances the index by three and it wraps at nine, so the expected value is three
    // times the frame count modulo 3: after 10 frames, 3 * 1 = 3.
    for (auto [endTick, next] : {std::pair{1, 3}, {2, 6}, {3, 0}, {4, 3}, {10, 3}}) {
        support::play("end " + std::to_string(endTick) + "\n", "q.glz");
        EXPECT_EQ(currRoller, next) << "after " << endTick << " frames";
    }
}

TEST_F(GameTest, DemoRunnerOutputFormat) {
    writeQuietLevel("q.glz");
    // The script has no end line; Esc in the first frame is what stops the run.
    auto r = support::play("0 Esc down\n", "q.glz", true);
    // An exited run: the restored 80-column screen, blank, then the exit code.
    std::string want = "screen 80x25\n" + std::string(25, '\n') + "attrs\n";
    // Attributes print as two hex digits a cell, so each of the 25 rows is 160 characters of 07,
    // the restored screen's plain attribute.
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) want += "07";
        want += '\n';
    }
    want += "exit 0\n";
    EXPECT_EQ(r.output, want);
}

}  // namespace
