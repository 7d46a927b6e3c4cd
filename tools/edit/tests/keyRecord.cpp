// The recorder's lines are the demo runner's: every byte and every menu
// character comes back from the script parser as it went in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/keyRecord.h"
#include "platform/keyScript.h"

TEST(KeyRecordLines, EveryByteParsesBackAtItsTick) {
    std::string script;
    char line[48];
    for (int b = 0; b < 256; ++b) {
        formatKeyLine(b * 3, static_cast<uint8_t>(b), line, sizeof line);
        script += line;
    }
    KeyScript parsed;
    std::string error;
    ASSERT_TRUE(parseKeyScript(script, parsed, error)) << error;
    ASSERT_EQ(parsed.events.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(parsed.events[b].byte, b);
        EXPECT_EQ(parsed.events[b].tick, b * 3);
    }
}

TEST(KeyRecordLines, EveryMenuCharacterParsesBack) {
    std::string script;
    char line[48];
    for (int c = 0; c < 256; ++c) {
        formatMenuLine(static_cast<uint8_t>(c), line, sizeof line);
        script += line;
    }
    KeyScript parsed;
    std::string error;
    ASSERT_TRUE(parseKeyScript(script, parsed, error)) << error;
    ASSERT_EQ(parsed.menuChars.size(), 256u);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(parsed.menuChars[c], c);
}

// The lines as every recording, proof and cut script on disk has them: a named
// key by its name, any other by its code, letters and digits of the menu as
// typed.
TEST(KeyScriptLines, AreWrittenAsOnDisk) {
    struct KeyCase {
        int32_t tick;
        uint8_t byte;
        const char* line;
    };
    const KeyCase keys[] = {
        {0, 77, "0 Right down\n"},  {6, 77 | 0x80, "6 Right up\n"}, {12, 30, "12 A down\n"},
        {3, 11, "3 0 down\n"},      {1, 72, "1 Up down\n"},         {9, 0x81, "9 Esc up\n"},
        {4, 0x60, "4 0x60 down\n"}, {4, 0xE0, "4 0x60 up\n"},       {2, 68, "2 F10 down\n"},
    };
    char line[48];
    for (const KeyCase& c : keys) {
        formatKeyLine(c.tick, c.byte, line, sizeof line);
        EXPECT_STREQ(line, c.line) << "byte " << int(c.byte);
    }
    struct MenuCase {
        uint8_t c;
        const char* line;
    };
    const MenuCase menu[] = {
        {'l', "menu l\n"},    {'L', "menu L\n"},     {'7', "menu 7\n"},  {27, "menu Esc\n"},
        {32, "menu Space\n"}, {13, "menu Enter\n"},  {0, "menu 0x00\n"}, {0x4B, "menu K\n"},
        {'-', "menu 0x2D\n"}, {0xE9, "menu 0xE9\n"},
    };
    for (const MenuCase& c : menu) {
        formatMenuLine(c.c, line, sizeof line);
        EXPECT_STREQ(line, c.line) << "character " << int(c.c);
    }
    formatEndLine(200, line, sizeof line);
    EXPECT_STREQ(line, "end 200\n");
}

// A script cut at another tick keeps every other line as it was, and its end
// line goes last.
TEST(KeyScriptLines, ACutScriptEndsOnceAtItsNewTick) {
    EXPECT_EQ(scriptEndingAt("# c\n0 Right down\nend 5\n6 Right up", 9),
              "# c\n0 Right down\n6 Right up\nend 9\n");
    EXPECT_EQ(scriptEndingAt("end 1\nend 2\n", 0), "end 0\n");
    EXPECT_EQ(scriptEndingAt("", 3), "end 3\n");
    EXPECT_EQ(scriptEndingAt("\n# the end 4\n", 7), "\n# the end 4\nend 7\n");
}

namespace {

std::vector<uint8_t> handled;
void handler(uint8_t b) { handled.push_back(b); }

}  // namespace

// The recorder's clock, worked through by hand: the runner's clock starts with
// the first read, moves a tick where the real one moves a tick, by exactly the
// delay's length after a delay, and not at all over the menu's wait; a byte is
// stamped with the first tick after its delivery that a read reaches.
TEST(KeyRecordClock, StampsBytesWithTheRunnersTicks) {
    const std::string path = ::testing::TempDir() + "/gloz-record-test.keys";
    ASSERT_TRUE(keyRecord::recordTo(path.c_str()));
    const platform::KeyHandler routed = keyRecord::route(handler);
    EXPECT_EQ(keyRecord::target(routed), &handler)
        << "the machine hands the game its own handler back";

    keyRecord::clockRead(5);  // real tick 5 is the runner's 0
    keyRecord::clockRead(5);
    routed(77);                // Right, while the frame of 0 waits
    keyRecord::clockRead(5);   // still waiting: not stamped yet
    keyRecord::clockRead(6);   // 1
    routed(77 | 0x80);         // delivered in the read that returns 7
    keyRecord::clockRead(7);   // 2
    keyRecord::delayed(2500);  // 2 + 45.52 ticks: the runner's 47.52
    routed(37);                // K, during the pause
    keyRecord::clockRead(53);  // the real clock ran a little more
    keyRecord::clockRead(54);  // 48
    keyRecord::menuChar('l');
    keyRecord::clockRead(500);  // the menu's wait left out: still 48
    routed(75);
    keyRecord::clockRead(501);  // 49
    keyRecord::stop();

    EXPECT_EQ(handled, (std::vector<uint8_t>{77, 77 | 0x80, 37, 75}));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text,
              "# keys recorded by GLOZ_RECORD: tick key down|up, menu key, end tick\n"
              "1 Right down\n"
              "2 Right up\n"
              "47 K down\n"
              "menu l\n"
              "49 Left down\n"
              "end 50\n");
    EXPECT_FALSE(keyRecord::recording());
    EXPECT_EQ(keyRecord::route(handler), &handler) << "not recording: nothing in between";
}
