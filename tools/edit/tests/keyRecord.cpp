// The recorder's lines are the demo runner's: every byte and every menu
// character comes back from the script parser as it went in.
#include <gtest/gtest.h>

#include <string>

#include "builds/demo/keyScript.h"
#include "platform/keyRecord.h"

TEST(KeyRecordLines, EveryByteParsesBackAtItsTick) {
    std::string script;
    char line[48];
    for (int b = 0; b < 256; ++b) {
        keyRecord::formatKeyLine(b * 3, static_cast<uint8_t>(b), line, sizeof line);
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
        keyRecord::formatMenuLine(static_cast<uint8_t>(c), line, sizeof line);
        script += line;
    }
    KeyScript parsed;
    std::string error;
    ASSERT_TRUE(parseKeyScript(script, parsed, error)) << error;
    ASSERT_EQ(parsed.menuChars.size(), 256u);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(parsed.menuChars[c], c);
}
