// Level list and level files: what each odd file gives.
#include <cstring>

#include "tests/support.h"
#include "tests/support/caseName.h"

namespace {

// Entries count from 1. On failure the call still has to fill the buffer: ok is then 0 and name is
// a bracketed marker instead of a level file.
struct ListCase {
    const char* what;
    const char* file;  // nullptr: no gloz.dat at all
    int16_t entry;
    uint8_t ok;
    const char* name;
};

class LevelList : public GameTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(LevelList, NamesEntries) {
    const ListCase& c = GetParam();
    // An empty text still creates the file, so "empty list" expects [DONE], while a null file
    // leaves the folder without a list and expects [NOT_FOUND].
    if (c.file) support::writeFile("gloz.dat", c.file);
    char name[levelNameSize];
    // With x in every byte, the comparison below can match only if the call writes its own
    // terminating zero.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(getNextLevelName(c.entry, name), c.ok) << c.what;
    EXPECT_STREQ(name, c.name) << c.what;
}

const std::string longLine(10000, 'a');
// The cases keep only a pointer into this string, so it has to outlive them at namespace scope. It
// reads as three entries: the 79 b's, the empty rest of that line, then next.
const std::string line79 = std::string(79, 'b') + "\n" + "next\n";

// The expected names follow from how the list is read: carriage returns are dropped wherever they
// stand, the line end is optional on the last line, and Ctrl-Z hides whatever follows it. The
// Ctrl-Z literal is split in two because the b, e and a of beta are hex digits and would otherwise
// be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelList,
    ::testing::Values(ListCase{"first of two", "alpha\nbeta\n", 1, 1, "alpha.glz"},
                      ListCase{"second of two", "alpha\nbeta\n", 2, 1, "beta.glz"},
                      ListCase{"past the end", "alpha\nbeta\n", 3, 0, "[DONE]"},
                      ListCase{"last line without line end", "alpha\nbeta", 2, 1, "beta.glz"},
                      ListCase{"past a last line without line end", "alpha\nbeta", 3, 0, "[DONE]"},
                      ListCase{"CR LF line ends", "alpha\r\nbeta\r\n", 2, 1, "beta.glz"},
                      ListCase{"carriage returns anywhere", "al\rpha\r\r\n", 1, 1, "alpha.glz"},
                      ListCase{"empty line is an entry", "\nbeta\n", 1, 1, ".glz"},
                      ListCase{"Ctrl-Z ends the file",
                               "alpha\n\x1a"
                               "beta\n",
                               2, 0, "[DONE]"},
                      ListCase{"empty list", "", 1, 0, "[DONE]"},
                      ListCase{"no list at all", nullptr, 1, 0, "[NOT_FOUND]"},
                      ListCase{"entry 0", "alpha\n", 0, 0, "[DONE]"},
                      ListCase{"negative entry", "alpha\n", -3, 0, "[DONE]"},
                      ListCase{"no list, entry 0", nullptr, 0, 0, "[NOT_FOUND]"},
                      // 79 characters fill one read, so the line end is an entry of its own.
                      ListCase{"79 characters, second read", line79.c_str(), 2, 1, ".glz"},
                      ListCase{"79 characters, then next line", line79.c_str(), 3, 1, "next.glz"}),
    [](const auto& info) { return support::caseName(info.param.what); });

TEST_F(GameTest, OverlongListLineIsCutToFitTheName) {
    support::writeFile("gloz.dat", std::string(10000, 'a') + "\nlast\n");
    // The eight bytes past the real size are a guard zone: they hold '#' and show any write beyond
    // the name.
    char name[levelNameSize + 8];
    std::memset(name, '#', sizeof name);
    // Entries are 79 characters; the name keeps 77 so that ".glz" and the zero fit.
    EXPECT_EQ(getNextLevelName(1, name), 1);
    // 77 characters, 4 for the suffix and 1 for the zero make exactly 82 bytes, so two of the 79
    // characters are lost here.
    EXPECT_EQ(std::string(name), std::string(77, 'a') + ".glz");
    EXPECT_EQ(name[levelNameSize], '#') << "written past the 82-byte name";
    // 10000 = 126 * 79 + 46: entry 127 holds the last 46 characters.
    EXPECT_EQ(getNextLevelName(127, name), 1);
    // 46 characters and the suffix fit, so nothing is cut. This last read has room for the line
    // end too, so no empty entry follows and entry 128 is already the next line.
    EXPECT_EQ(std::string(name), std::string(46, 'a') + ".glz");
    EXPECT_EQ(getNextLevelName(128, name), 1);
    EXPECT_STREQ(name, "last.glz");
}

TEST_F(GameTest, FastRandFirstValues) {
    // The checks form a chain: every call goes on from the seed the one before it left, so their
    // order cannot change. Here 0xFD242D7B is 4247006587, whose remainder by 10 is 7.
    EXPECT_EQ(fastRand(10), 7);
    EXPECT_EQ(SEED, 0xFD242D7Bu);
    EXPECT_EQ(fastRand(10), 3);
    // 0xFD242D7B is odd, so it is only shifted: half of it is 0x7E9216BD = 2123503293, which gives
    // 3 for a range of 10.
    EXPECT_EQ(SEED, 0x7E9216BDu);
    // 0x7E9216BD is odd: a plain shift, 0x3F490B5E = 1061751646.
    EXPECT_EQ(fastRand(1000), 1061751646u % 1000);
    // A range of 1 leaves 0 as the only remainder, whatever the seed.
    EXPECT_EQ(fastRand(1), 0);
}

// Rows written as glyphs; '.' in expectations below stands for "kept from before".
TEST_F(GameTest, LongAndShortLinesFillRowsAsDocumented) {
    // The first level fills every cell with 178.
    std::string full;
    for (int y = 0; y < 20; ++y) full += std::string(40, '\xB2') + "\r\n";
    support::writeFile("a.glz", full);
    ASSERT_EQ(loadLevel("a.glz"), 1);

    // The second level is loaded over the first without clearing the maps, so a cell that still
    // holds 178 was not written by this load.
    std::string second;
    second += std::string(45, 'x') + "\r\n";  // row 0: 40 used, the rest skipped
    second += std::string(30, 'y') + "\r\n";  // row 1: column 30 gets 0
    second += "\r\n";                         // row 2: empty line
    second += std::string(40, 'z');           // row 3: no line end, then the file ends
    support::writeFile("b.glz", second);
    ASSERT_EQ(loadLevel("b.glz"), 1);

    EXPECT_EQ(std::string(reinterpret_cast<char*>(map[0]), 40), std::string(40, 'x'));
    // The zero that closes a full row lies in column 40, just past the 40 visible cells.
    EXPECT_EQ(map[0][40], 0);
    EXPECT_EQ(map[1][29], 'y');
    EXPECT_EQ(map[1][30], 0);
    EXPECT_EQ(map[1][31], 0xB2) << "columns past a short line keep the previous level";
    EXPECT_EQ(map[2][0], 0);
    EXPECT_EQ(map[2][1], 0xB2);
    EXPECT_EQ(map[3][39], 'z');
    EXPECT_EQ(map[3][40], 0);
    // Rows the file never reaches are treated like empty lines: a zero in column 0 and the old
    // cells after it.
    for (int y = 4; y < 20; ++y) {
        EXPECT_EQ(map[y][0], 0) << "row " << y;
        EXPECT_EQ(map[y][1], 0xB2) << "row " << y;
    }
    // The copies cover the whole array, so cells left from the first level have to agree in all
    // three maps too.
    EXPECT_EQ(std::memcmp(map, colMap, sizeof map), 0);
    EXPECT_EQ(std::memcmp(map, orgMap, sizeof map), 0);
}

TEST_F(GameTest, EighteenLinesLeaveTheLastRowsClosedAtColumnZero) {
    std::string file;
    for (int y = 0; y < 18; ++y) file += std::string(40, 'q') + "\r\n";
    support::writeFile("l.glz", file);
    // The 'o' stands in for an earlier level, so untouched cells can be told from written ones.
    std::memset(map, 'o', sizeof map);
    ASSERT_EQ(loadLevel("l.glz"), 1);
    EXPECT_EQ(map[17][39], 'q');
    EXPECT_EQ(map[18][0], 0);
    EXPECT_EQ(map[18][1], 'o');
    EXPECT_EQ(map[19][0], 0);
    EXPECT_EQ(map[19][39], 'o');
}

TEST_F(GameTest, CarriageReturnsVanishAndCtrlZEndsTheLevel) {
    // The literal is split after Ctrl-Z because e and f are hex digits and would become part of
    // the escape.
    support::writeFile("c.glz",
                       "a\rb\r\r\ncd\x1a"
                       "ef\r\ngh\r\n");
    ASSERT_EQ(loadLevel("c.glz"), 1);
    EXPECT_EQ(map[0][0], 'a');
    EXPECT_EQ(map[0][1], 'b');
    EXPECT_EQ(map[0][2], 0);
    EXPECT_EQ(map[1][0], 'c');
    EXPECT_EQ(map[1][1], 'd');
    // Ctrl-Z closes the row it stands in just as a line end would: cd, then a zero in column 2.
    EXPECT_EQ(map[1][2], 0);
    EXPECT_EQ(map[2][0], 0) << "nothing after Ctrl-Z is read";
}

TEST_F(GameTest, LevelThatCannotBeReadLeavesTheMapsAlone) {
    std::memset(map, 'm', sizeof map);
    // On POSIX systems a folder can often be opened for reading although reading from it fails, so
    // this covers a failure later than that of a missing file.
    std::filesystem::create_directory("folder.glz");
    EXPECT_EQ(loadLevel("nosuch.glz"), 0);
    EXPECT_EQ(loadLevel("folder.glz"), 0);
    EXPECT_EQ(map[5][5], 'm');
}

TEST_F(GameTest, ParseFindsLastStartDiamondsAndMakers) {
    support::writeLevel("p.glz", {
                                     "████████",
                                     "█☺ ♦ ¥ █",
                                     "█  ♦   █",
                                     "█ ☺  ¥ █",
                                     "████████",
                                 });
    ASSERT_EQ(loadLevel("p.glz"), 1);
    // The glyph checks at the end read the screen that parseLevel draws on, so the mode is set
    // before the call.
    platform::textmode(platform::textModeC40);
    win = MapWindow{0, 13};
    EXPECT_EQ(parseLevel(), 1);
    // The start at 1,1 is met first and the one at 2,3 replaces it.
    EXPECT_EQ(p.startX, 2);
    EXPECT_EQ(p.startY, 3);
    EXPECT_EQ(numDiamonds, 2);
    EXPECT_EQ(diamondsGot, 0);
    ASSERT_EQ(numMakers, 2);
    EXPECT_EQ(makerX[0], 5);
    EXPECT_EQ(makerY[0], 1);
    EXPECT_EQ(makerX[1], 5);
    EXPECT_EQ(makerY[1], 3);
    // Both starts are emptied in map, even the one that lost, while colMap and orgMap keep the
    // start tile.
    for (auto [x, y] : {std::pair{1, 1}, std::pair{2, 3}}) {
        EXPECT_EQ(map[y][x], tileEmpty);
        EXPECT_EQ(colMap[y][x], tileStart);
        EXPECT_EQ(orgMap[y][x], tileStart);
        EXPECT_EQ(sim::screen().at(x, y).ch, tilePlayer) << "both starts show the glyph";
    }
}

TEST_F(GameTest, MakersPastThirtyTwoBearNoRollers) {
    std::string file = "\xDB" + std::string(38, '\x9D') + "\xDB\r\n";  // 38 makers
    file += "\x01\r\n";
    support::writeFile("m.glz", file);
    ASSERT_EQ(loadLevel("m.glz"), 1);
    platform::textmode(platform::textModeC40);
    parseLevel();
    EXPECT_EQ(numMakers, 32);
    // The makers stand in columns 1 to 38, so index 31 is column 32. Column 35 is beyond the 32
    // that are recorded.
    EXPECT_EQ(makerX[31], 32);
    EXPECT_EQ(map[0][35], tileMaker) << "further makers keep their tile";
}

TEST_F(GameTest, LevelWithoutMakerEndsTheProgram) {
    support::writeLevel("n.glz", {"██████", "█☺  ♦█", "██████"});
    auto r = support::play("end 5\n", "n.glz");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(sim::screen().cols(), 80);
    EXPECT_EQ(support::screenRow(20), "Not enough makers!");
    // The message must be alone on the screen, with nothing left of the level.
    for (int y = 0; y < 25; ++y) {
        if (y == 20) continue;
        EXPECT_EQ(support::screenRow(y), "") << "row " << y;
    }
}

}  // namespace
