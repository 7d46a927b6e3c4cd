// The console: the PC screen rules, the text writers, the colour tables and the
// keyboard handler.
#include <cstring>

#include "console/console.h"
#include "platform/textScreen.h"
#include "tests/support.h"

namespace {

using platform::TextScreen;

// Reads row y, counted from 0, as raw character codes and ignores the attributes. Trailing spaces
// are cut, so a blank row compares equal to "" and expected rows need no padding.
std::string rowText(const TextScreen& s, int y) {
    std::string line;
    for (int x = 0; x < s.cols(); ++x) line += static_cast<char>(s.at(x, y).ch);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// gotoxy counts from 1, while cursorX, cursorY and at count from 0: gotoxy(5, 3) puts the cursor
// in column 4 of row 2, so "a" lands there.
TEST(TextScreenRules, ControlCodesActInsteadOfShowing) {
    TextScreen s;
    s.gotoxy(5, 3);
    // The literal is split because a hex escape takes in every hex digit that follows. Written in
    // one piece, "\x08c" would be a single escape and not a backspace followed by c.
    for (char c : std::string("ab\x08"
                              "c\rd\ne"))
        s.putch(static_cast<uint8_t>(c));
    // b is overwritten by c after the backspace, CR goes to column 0, LF one row down.
    EXPECT_EQ(rowText(s, 2), "d   ac");
    EXPECT_EQ(rowText(s, 3), " e");
    // The bell leaves the cursor in column 2, where writing "e" in column 1 had put it.
    EXPECT_TRUE(s.putch(7)) << "the bell";
    EXPECT_EQ(s.cursorX(), 2);
    s.gotoxy(1, 1);
    s.putch(8);
    EXPECT_EQ(s.cursorX(), 0) << "backspace stops at the first column";
    s.putch(0);
    EXPECT_EQ(s.at(0, 0).ch, 0) << "code 0 is drawn";
}

// Column 39 of row 25 is cell (38, 24), so x and y fill the last two cells. Writing y wraps the
// cursor and scrolls at once, without waiting for another character, and the pair moves up to row
// 23.
TEST(TextScreenRules, WrapsAtTheRowEndAndScrollsAtTheBottom) {
    TextScreen s;
    s.gotoxy(1, 1);
    s.putch('T');
    s.gotoxy(39, 25);
    s.setAttr(0x1E);
    s.putch('x');
    s.putch('y');  // last cell of the screen: the screen scrolls
    EXPECT_EQ(s.cursorX(), 0);
    EXPECT_EQ(s.cursorY(), 24);
    EXPECT_EQ(rowText(s, 23), std::string(38, ' ') + "xy");
    EXPECT_EQ(rowText(s, 24), "");
    EXPECT_EQ(s.at(0, 24).attr, 0x1E) << "the new row takes the current attribute";
    EXPECT_NE(s.at(0, 0).ch, 'T') << "the top row scrolled away";
    // A line feed on the bottom row scrolls as well, so the same text moves up once more, to row
    // 22.
    s.gotoxy(1, 25);
    s.putch('\n');
    EXPECT_EQ(rowText(s, 22), std::string(38, ' ') + "xy");
}

// A new screen has 40 columns and 25 rows. A move with either coordinate out of range is dropped
// whole, not clamped: (41, 1) has a valid row, yet the cursor stays at (9, 9).
TEST(TextScreenRules, MovesOffTheScreenAreIgnored) {
    TextScreen s;
    s.gotoxy(10, 10);
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {41, 1}, {1, 26}, {-5, -5}}) {
        s.gotoxy(x, y);
        EXPECT_EQ(s.cursorX(), 9);
        EXPECT_EQ(s.cursorY(), 9);
    }
    s.setMode(3);
    s.gotoxy(80, 25);
    EXPECT_EQ(s.cursorX(), 79) << "80 columns after the mode change";
}

TEST(TextScreenRules, ClearsUseTheCurrentAttribute) {
    TextScreen s;
    s.setAttr(0x47);
    s.clear();
    EXPECT_EQ(s.at(39, 24).attr, 0x47);
    EXPECT_EQ(s.cursorX(), 0);
    // The cursor stands at cell (29, 1), so clearToEol recolours columns 29 to 39, its own cell
    // included, and column 28 keeps the attribute of the full clear.
    s.gotoxy(30, 2);
    s.setAttr(0x12);
    s.clearToEol();
    EXPECT_EQ(s.at(28, 1).attr, 0x47);
    EXPECT_EQ(s.at(29, 1).attr, 0x12);
    EXPECT_EQ(s.at(39, 1).attr, 0x12);
    EXPECT_EQ(s.cursorX(), 29) << "the cursor stays";
}

// The round trip also proves the glyphs distinct: if two codes shared one, it could read back as
// only one of them. Comparing pos with the glyph's size checks that all bytes of a multi-byte
// glyph are consumed.
TEST(CodePage, EveryCodeHasItsOwnGlyph) {
    // Every code but 0 (shown blank) reads back from its own glyph.
    for (int c = 1; c < 256; ++c) {
        std::string g = platform::cp437ToUtf8(static_cast<uint8_t>(c));
        size_t pos = 0;
        EXPECT_EQ(platform::cp437FromUtf8(g, pos), c) << "code " << c << " glyph " << g;
        EXPECT_EQ(pos, g.size());
    }
    EXPECT_STREQ(platform::cp437ToUtf8(1), "☺");
    EXPECT_STREQ(platform::cp437ToUtf8(0x9D), "¥");
    EXPECT_STREQ(platform::cp437ToUtf8(0xDB), "█");
    EXPECT_STREQ(platform::cp437ToUtf8(0xFB), "√");
    EXPECT_STREQ(platform::cp437ToUtf8(0x7F), "⌂");
}

// Puts the screen in 40 columns before each test, since the centring, cut-off and window cases
// below count on that width. cell takes coordinates from 0.
class Console : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::textmode(platform::textModeC40);
    }
    const platform::Cell& cell(int x, int y) { return sim::screen().at(x, y); }
};

// The free cells are halved and rounded down to give the first column: 11 characters leave 29
// free, so the text starts at column 14, and 39 leave one, so it starts at 0.
TEST_F(Console, PrintfyCentresOnTheRow) {
    struct Case {
        size_t n;
        int first;
    } cases[] = {{11, 14}, {20, 10}, {39, 0}, {40, 0}, {1, 19}};
    for (auto [n, first] : cases) {
        platform::clrscr();
        printfy(3, "%s", std::string(n, 'w').c_str());
        EXPECT_EQ(support::screenRow(3), std::string(first, ' ') + std::string(n, 'w')) << n;
    }
    platform::clrscr();
    printfy(3, "%s", "");
    EXPECT_EQ(sim::screen().cursorX(), 20) << "an empty text starts at column 20";
}

// Here the coordinates count from 0. The formatted text is "00042|07|z", ten characters, but only
// five cells remain from column 35, so the rest is dropped. Centred text of 60 characters likewise
// keeps its first 40.
TEST_F(Console, PrintfxyFormatsAtTheCellAndStopsAtTheRowEnd) {
    printfxy(35, 4, "%05d|%02d|%c", 42, 7, 'z');
    EXPECT_EQ(support::screenRow(4), std::string(35, ' ') + "00042");
    EXPECT_EQ(support::screenRow(5), "") << "nothing wraps onto the next row";
    printfxy(0, 6, "%s", std::string(100, 'L').c_str());
    EXPECT_EQ(support::screenRow(6), std::string(40, 'L'));
    EXPECT_EQ(support::screenRow(7), "");
    printfy(8, "%s", std::string(60, 'C').c_str());
    EXPECT_EQ(support::screenRow(8), std::string(40, 'C'));
    EXPECT_EQ(support::screenRow(9), "");
}

TEST_F(Console, PrintfChoiceBlanksTheRowAndSetsTheFirstLetterApart) {
    platform::textattr(0x70);
    // Filling the row first shows that printfChoice clears all of it: any # left on either side of
    // the shorter text would fail the row comparison.
    printfxy(0, 12, "%s", std::string(40, '#').c_str());
    platform::textattr(0x05);
    printfChoice(12, "L - Level: %s", "Castle");
    EXPECT_EQ(support::screenRow(12), std::string(11, ' ') + "L - Level: Castle");
    // The text has 17 characters, so it spans columns 11 to 27. Its first letter differs in colour
    // only on the desktop build; the palmtop build uses 7 throughout. The attribute of the rest
    // stays current after the call.
    const uint8_t first = build::palmtop ? 7 : 11;
    const uint8_t rest = build::palmtop ? 7 : 3;
    EXPECT_EQ(cell(0, 12).attr, 0x05) << "blanked in the attribute before the call";
    EXPECT_EQ(cell(39, 12).attr, 0x05);
    EXPECT_EQ(cell(11, 12).attr, first);
    EXPECT_EQ(cell(12, 12).attr, rest);
    EXPECT_EQ(cell(27, 12).attr, rest);
    EXPECT_EQ(sim::screen().attr(), rest);
}

// Both tables combine into one attribute, background times 16 plus foreground: 0x4C for code 15 is
// background 4 and foreground 12. The last entries sample codes without a colour of their own,
// which get 0x03 at the low end and 0x01 at the high end.
TEST_F(Console, ColourTables) {
    initColor();
    struct Case {
        uint8_t code;
        uint8_t attr;
    } cases[] = {{2, 0x0F},   {3, 0x05},   {4, 0x0C},   {9, 0x0E},   {14, 0x0D},  {15, 0x4C},
                 {16, 0x74},  {17, 0x74},  {21, 0x19},  {23, 0x67},  {30, 0x74},  {31, 0x74},
                 {36, 0x0A},  {124, 0x01}, {126, 0x02}, {157, 0x04}, {176, 0x67}, {177, 0x7C},
                 {178, 0x46}, {223, 0x05}, {254, 0x71}, {1, 0x03},   {32, 0x03},  {0, 0x03},
                 {179, 0x01}, {219, 0x01}, {255, 0x01}};
    for (auto [code, attr] : cases)
        EXPECT_EQ(backColor[code] * 16 + foreColor[code], attr) << "code " << int(code);
    initMono();
    for (int c = 0; c < 256; ++c) EXPECT_EQ(backColor[c] * 16 + foreColor[c], 7) << c;
}

// Text written after putBlock takes on the tile's colours, so a caller that wants others must set
// them first. putBlockColorAlias separates the two roles: it draws one character in the colours of
// another tile.
TEST_F(Console, PutBlockDrawsInTheTilesColoursAndLeavesThemSet) {
    initColor();
    putBlock(0, 0, tileZapper);
    EXPECT_EQ(cell(0, 0).ch, tileZapper);
    EXPECT_EQ(cell(0, 0).attr, 0x4C);
    printfxy(5, 1, "hi");
    EXPECT_EQ(cell(5, 1).attr, 0x4C);
    putBlockColorAlias(3, 19, tileRoller, tileRoller);
    EXPECT_EQ(cell(3, 19).ch, tileRoller);
    EXPECT_EQ(cell(3, 19).attr, 0x0E);
    putBlockColorAlias(4, 19, 'A', tileExit);
    EXPECT_EQ(cell(4, 19).attr, 0x19);
}

// The window shows map rows 6 to 19 on screen rows 0 to 13, so map row 19 lands on 19 - 6 = 13.
// Rows 5 and 20, just outside either end, draw nothing.
TEST_F(Console, PutxyDrawsOnlyInsideTheWindow) {
    win = MapWindow{6, 19};
    platform::textattr(7);
    platform::gotoxy(3, 3);
    putxy(1, 5, 'a');  // above the window: nothing, cursor stays
    EXPECT_EQ(sim::screen().cursorX(), 2);
    EXPECT_EQ(sim::screen().cursorY(), 2);
    putxy(0, 6, 'b');
    putxy(39, 19, 'c');
    putxy(2, 20, 'd');
    EXPECT_EQ(cell(0, 0).ch, 'b');
    EXPECT_EQ(cell(39, 13).ch, 'c');
    EXPECT_EQ(support::screenRow(14), "");
}

// A tile with such a code leaves its cell blank and moves the cursor instead, so the next write
// must not rely on the cursor standing just after the tile.
TEST_F(Console, TilesThatAreControlCodesActAsThem) {
    win = MapWindow{0, 13};
    putxy(10, 2, 13);  // a carriage return: the cursor goes to column 0
    EXPECT_EQ(sim::screen().cursorX(), 0);
    EXPECT_EQ(support::screenRow(2), "");
    putxy(10, 2, 10);
    EXPECT_EQ(sim::screen().cursorY(), 3);
    EXPECT_EQ(support::screenRow(2), "");
}

TEST_F(Console, KeyHandlerMakesBreaksAndPrefixes) {
    installKeyISR();
    // Bytes go through the installed hook, so this also checks that installKeyISR set it.
    auto send = [](uint8_t b) { platform::getKeyHandler()(b); };
    send(0x48);
    EXPECT_EQ(keyState[72], 1);
    EXPECT_EQ(keyPressed[72], 1);
    keyPressed[72] = 0;
    send(0x48);  // auto-repeat
    EXPECT_EQ(keyPressed[72], 1);
    keyPressed[72] = 0;
    // A break code is the make code plus 128: 0xC8 is 0x48 + 0x80, which releases key 72.
    send(0xC8);
    EXPECT_EQ(keyState[72], 0);
    EXPECT_EQ(keyPressed[72], 0) << "a break leaves the press flag alone";
    send(0xE0);
    send(0x4D);
    EXPECT_EQ(rawKey, 0x4D);
    EXPECT_EQ(keyState[96], 0) << "0xE0 counts as a break of 96";
    EXPECT_EQ(keyPressed[96], 0);
    EXPECT_EQ(keyState[77], 1);
    send(0xE1);
    EXPECT_EQ(keyState[97], 0);
    EXPECT_EQ(keyCount[77], 0) << "the handler never counts";
}

void otherHandler(uint8_t) {}

// The second install must not save keyISR as the earlier handler, or removal would put keyISR back
// in place of otherHandler.
TEST_F(Console, InstallAndRemoveKeepTheFirstHandlerAndClearTheArrays) {
    platform::setKeyHandler(otherHandler);
    installKeyISR();
    installKeyISR();
    EXPECT_EQ(platform::getKeyHandler(), &keyISR);
    keyState[5] = keyPressed[6] = keyCount[7] = 1;
    removeKeyISR();
    EXPECT_EQ(platform::getKeyHandler(), &otherHandler);
    EXPECT_EQ(keyISRinstalled, 0);
    EXPECT_EQ(keyState[5] + keyPressed[6] + keyCount[7], 0);
    platform::setKeyHandler(nullptr);
    // Removal clears the arrays even when nothing is installed, but must not restore otherHandler
    // a second time.
    keyCount[7] = 3;
    removeKeyISR();
    EXPECT_EQ(platform::getKeyHandler(), nullptr) << "a second remove leaves the hook alone";
    EXPECT_EQ(keyCount[7], 0);
}

}  // namespace
