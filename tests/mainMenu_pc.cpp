// The desktop menu's title box and the colour tables that the video mode picks.
#include "tests/support.h"

namespace {

// Checks the colours of the desktop menu's title box and of a level's tiles against the video
// mode, stored in gloz.cfg or switched by a menu key. Each test writes a one-level list, then for
// each case resets the simulator and globals, plays a key script and reads attributes off the
// simulated screen. The reset has to come before play, or one case's mode could leak into the
// next.
std::string optionBytes(int16_t lvl, uint8_t color) {
    // The level goes in low byte first: 1 becomes 1, 0 at offsets 1 and 2.
    const uint8_t b[7] = {
        0, static_cast<uint8_t>(lvl & 0xFF), static_cast<uint8_t>(lvl >> 8), 0, 0, color, 5};
    // The explicit length keeps the zero bytes; without it the string would end at the first byte.
    return std::string(reinterpret_cast<const char*>(b), 7);
}

void writeLevelList() {
    support::writeFile("gloz.dat", "quiet\n");
    // The ¥ is walled in on every side, and the ▓ at column 3 of row 1 is the cell the last test
    // reads.
    support::writeLevel("quiet.glz", {
                                         "████████",
                                         "█¥█▓▓▓▓█",
                                         "███▓☺▓▓█",
                                         "████████",
                                     });
}

// Every cell of the title box, columns 14 to 24 of rows 5 to 7, in attr.
void expectTitleBox(uint8_t attr, const std::string& what) {
    for (int y = 5; y <= 7; ++y)
        for (int x = 13; x <= 25; ++x) {
            // Columns 13 and 25 lie just outside the box and must stay 7, so a box drawn too wide
            // fails too.
            const uint8_t want = (x == 13 || x == 25) ? 7 : attr;
            ASSERT_EQ(sim::screen().at(x, y).attr, want) << what << " at " << x << "," << y;
        }
}

TEST_F(GameTest, FirstTitleIsInColourWhateverTheFileHolds) {
    writeLevelList();
    support::writeFile("gloz.cfg", optionBytes(1, 0));
    struct Case {
        const char* script;
        const char* videoLine;
    };
    const Case cases[] = {
        {"", "V - Video Mode: Mono"},
        // Neither a change of mode nor the defaults redraw the title.
        {"menu V\n", "V - Video Mode: Color"},
        {"menu V\nmenu V\n", "V - Video Mode: Mono"},
        {"menu D\n", "V - Video Mode: Color"},
    };
    // The third case ends in Mono only if gloz.cfg still holds 0 after the second case's single V.
    for (const Case& c : cases) {
        sim::reset();
        resetGlobals();
        support::play(c.script);
        expectTitleBox(0x2E, c.script);
        const std::string row = support::screenRow(14);
        EXPECT_EQ(row.substr(row.find('V')), c.videoLine) << c.script;
    }
}

TEST_F(GameTest, LaterTitlesAreInTheModeChosenBefore) {
    writeLevelList();
    struct Case {
        uint8_t stored;
        const char* keys;
        uint8_t title;
    };
    const Case cases[] = {
        {1, "menu v\n", 0x0F},
        {1, "", 0x2E},
        {0, "", 0x0F},
        {0, "menu v\n", 0x2E},
    };
    for (const Case& c : cases) {
        sim::reset();
        resetGlobals();
        support::writeFile("gloz.cfg", optionBytes(1, c.stored));
        // Space starts a game and Esc returns to the menu, which draws the title a second time.
        support::play(std::string(c.keys) + "menu Space\n2 Esc down\n");
        expectTitleBox(c.title, std::string("stored ") + std::to_string(c.stored) + " " + c.keys);
    }
}

TEST_F(GameTest, VideoModePicksTheColourTables) {
    writeLevelList();
    // Tile 178 is brown on red in colour, light grey on black in mono.
    struct Case {
        uint8_t stored;
        const char* keys;
        const char* level;  // test mode with this file, or normal mode
        uint8_t block;
    };
    // A stored 2 gives 0x46, just as 1 does.
    const Case cases[] = {
        {1, "menu Space\n", "", 0x46}, {1, "menu V\nmenu Space\n", "", 0x07},
        {0, "menu Space\n", "", 0x07}, {0, "menu v\nmenu Space\n", "", 0x46},
        {1, "", "quiet.glz", 0x46},    {0, "", "quiet.glz", 0x07},
        {2, "", "quiet.glz", 0x46},
    };
    for (const Case& c : cases) {
        sim::reset();
        resetGlobals();
        support::writeFile("gloz.cfg", optionBytes(1, c.stored));
        support::play(std::string(c.keys) + "end 2\n", c.level);
        // The attribute means something only if the block is really there.
        ASSERT_EQ(sim::screen().at(3, 1).ch, 178);
        EXPECT_EQ(sim::screen().at(3, 1).attr, c.block)
            << int(c.stored) << " " << c.keys << c.level;
    }
}

}  // namespace
