// gloz4-level to-text and from-text: glyph text and back, exact for every tile code.
#include <string>
#include <vector>

#include "tools/level/tests/levelFixtures.h"
#include "tools/level/tests/toolRun.h"

namespace {

using toolRun::LevelToolTest;

// Every code that can be a tile: all but LF, CR and Ctrl-Z.
std::vector<unsigned char> tileCodes() {
    std::vector<unsigned char> codes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int c = 0; c < 256; ++c) {
        if (c != 10 && c != 13 && c != 26) codes.push_back(static_cast<unsigned char>(c));
    }
    return codes;
}

// Characters (code points) in a UTF-8 line: bytes that do not continue a sequence.
size_t countCharacters(const std::string& s) {
    size_t n = 0;
    // Continuation bytes have the top bits 10, so masking with 0xC0 leaves 0x80 for them. The yen
    // sign is C2 A5: C2 counts, A5 does not, which makes one character.
    for (unsigned char b : s) n += (b & 0xC0) != 0x80;
    return n;
}

class Text : public LevelToolTest {};

// One full level whose 800 cells go round all 253 tile codes, each at least three times.
TEST_F(Text, EveryTileCodeSurvivesTheRoundTrip) {
    std::vector<unsigned char> codes = tileCodes();
    ASSERT_EQ(codes.size(), 253u);
    std::string level;
    // Runs on from line to line. 800 cells are 3 * 253 + 41, so the first 41 codes come up a
    // fourth time.
    size_t k = 0;
    for (int line = 0; line < 20; ++line) {
        for (int column = 0; column < 40; ++column)
            level += static_cast<char>(codes[k++ % codes.size()]);
        level += "\r\n";
    }
    toolRun::Result text = run({"to-text", file("all.glz", level)});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.err, "");
    std::vector<std::string> lines = toolRun::outputLines(text.out);
    // Must stop the test on failure: back() below needs text that is not empty.
    ASSERT_EQ(lines.size(), 20u);
    for (const auto& l : lines) EXPECT_EQ(countCharacters(l), 40u) << l;
    EXPECT_EQ(text.out.back(), '\n');
    EXPECT_EQ(text.out.find('\r'), std::string::npos);

    toolRun::Result back = run({"from-text", file("all.txt", text.out)});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out, level);

    // The same through standard input, and with the text's lines ended by CR LF.
    std::string crLf;
    // outputLines() has cut off each LF, so both end bytes are put back here.
    for (const auto& l : lines) crLf += l + "\r\n";
    // "-" names standard input, which run() fills from its second argument.
    toolRun::Result piped = run({"from-text", "-"}, crLf);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, level);
}

// Glyphs worked out from the code page 437 chart; 0 is the null symbol, not a blank.
TEST_F(Text, TilesBecomeTheirGlyphs) {
    // The explicit length keeps the leading zero byte; built from the bare literal, the string
    // would end before its first tile.
    const std::string level =
        std::string("\x00\x01\x20\xFF\x9D\xB0\x15\x7E\x7C\x04\xDF", 11) + "\r\n" + "\xB2\xB2\r\n";
    toolRun::Result r = run({"to-text", file("a.glz", level)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Code 0x20 stays a plain space while 0xFF becomes U+00A0, so the two blanks remain distinct
    // and from-text can tell them apart.
    EXPECT_EQ(r.out, "\u2400\u263A \u00A0\u00A5\u2591\u00A7~|\u2666\u2580\n\u2593\u2593\n");
}

TEST_F(Text, LevelLinesEndedByLfAloneGiveTheSameText) {
    std::string crLf = fixtures::levelFile(fixtures::cleanRows());
    std::string lf;
    for (const auto& r : fixtures::cleanRows()) lf += r + "\n";
    toolRun::Result a = run({"to-text", file("crlf.glz", crLf)});
    toolRun::Result b = run({"to-text", file("lf.glz", lf)});
    // Both exit codes are asserted first, since two runs that failed alike could also give equal
    // output.
    ASSERT_EQ(a.exitCode, 0);
    ASSERT_EQ(b.exitCode, 0);
    EXPECT_EQ(a.out, b.out);
}

TEST_F(Text, LevelWithCodesThatCannotBeTilesIsRefused) {
    struct Case {
        const char* name;
        std::string level;
        std::vector<std::string> where;
    };
    const std::vector<Case> cases = {
        {"lone CR", "\xB2\xB2\xB2\r\n\xB2\xB2\r\xB2\r\n", {"2:3:"}},
        {"Ctrl-Z", "\xB2\xB2\xB2\xB2\x1A\r\n", {"1:5:"}},
        {"both", "\x1A\r\n\xB2\r\xB2\r\n", {"1:1:", "2:2:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = file("bad.glz", c.level);
        toolRun::Result r = run({"to-text", name});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        std::vector<std::string> lines = toolRun::outputLines(r.err);
        ASSERT_EQ(lines.size(), c.where.size()) << r.err;
        // The prefix compared is the path as given to the tool, a colon (the + 1), then line and
        // column. A message shorter than that gives a shorter substr and a plain mismatch, not an
        // exception.
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, name.size() + 1 + c.where[i].size()),
                      name + ":" + c.where[i]);
    }
}

TEST_F(Text, AcceptedTextForms) {
    struct Case {
        const char* name;
        std::string text;
        std::string level;
    };
    // Whatever ends the text's lines, the level's lines end with CR LF, and a last line without an
    // end gets one. A byte order mark yields no tile. Empty text gives an empty level, while two
    // bare LFs give two empty lines.
    const std::vector<Case> cases = {
        {"LF line ends", "\u2593\u263A\n~\n", "\xB2\x01\r\n~\r\n"},
        {"CR LF line ends", "\u2593\u263A\r\n~\r\n", "\xB2\x01\r\n~\r\n"},
        {"no line end after the last line", "\u2593\u263A\n~", "\xB2\x01\r\n~\r\n"},
        {"byte order mark", "\xEF\xBB\xBF\u2593\u263A\n", "\xB2\x01\r\n"},
        {"empty lines", "\n\n", "\r\n\r\n"},
        {"empty text", "", ""},
        {"null symbol, blank and no-break space", "\u2400 \u00A0\n",
         std::string("\x00\x20\xFF\r\n", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolRun::Result r = run({"from-text", file("a.txt", c.text)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.level);
    }
}

// Each character that is no tile, at its line and its column in characters.
TEST_F(Text, CharactersThatAreNoTilesAreErrorsAtTheirLineAndColumn) {
    struct Expected {
        std::string where;
        std::string words;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> errors;
    };
    // Columns count characters, not bytes: three shades of three bytes each precede the euro sign,
    // which is the tenth byte yet column 4. A byte order mark takes no column. Bytes that form no
    // valid sequence count one column each, so the cut E2 96 gives errors at columns 2 and 3.
    // Glyphs of codes 10, 13 and 26 are named by their code, because they are in the code page but
    // cannot be tiles.
    const std::vector<Case> cases = {
        {"tab", "\u2593\t\u2593\n", {{"1:2:", "U+0009"}}},
        {"glyph of code 10", "\u2593\u2593\n\u2593\u25D9\u2593\n", {{"2:2:", "code 10"}}},
        {"glyph of code 13", "\u266A\n", {{"1:1:", "code 13"}}},
        {"glyph of code 26", "\u2592\u2192\n", {{"1:2:", "code 26"}}},
        {"a character outside code page 437", "\u2591\u2591\u2591\u20AC\n", {{"1:4:", "U+20AC"}}},
        {"a byte that is not UTF-8", "\u2593\xFF\u2593\n", {{"1:2:", "0xFF"}}},
        {"a cut UTF-8 sequence", "\u2593\xE2\x96", {{"1:2:", "0xE2"}, {"1:3:", "0x96"}}},
        {"a lone CR", "\u2593\r\u2593\n", {{"1:2:", "U+000D"}}},
        {"columns after a byte order mark", "\xEF\xBB\xBF\u2593\t\n", {{"1:2:", "U+0009"}}},
        {"every error",
         "\t\u2593\t\n\u2593\u20AC\n",
         {{"1:1:", "U+0009"}, {"1:3:", "U+0009"}, {"2:2:", "U+20AC"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = file("bad.txt", c.text);
        toolRun::Result r = run({"from-text", name});
        EXPECT_EQ(r.exitCode, 1);
        // One bad character withholds the whole level, even the lines that were good.
        EXPECT_EQ(r.out, "");
        std::vector<std::string> lines = toolRun::outputLines(r.err);
        // Also guards the indexing of c.errors below.
        ASSERT_EQ(lines.size(), c.errors.size()) << r.err;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string where = name + ":" + c.errors[i].where;
            EXPECT_EQ(lines[i].substr(0, where.size()), where) << lines[i];
            EXPECT_NE(lines[i].find(c.errors[i].words), std::string::npos) << lines[i];
        }
    }
}

TEST_F(Text, FromTextOfAnEditedLevelChecksClean) {
    toolRun::Result text =
        run({"to-text", file("a.glz", fixtures::levelFile(fixtures::cleanRows()))});
    ASSERT_EQ(text.exitCode, 0);
    // The author moves the maker one column right.
    std::string edited = text.out;
    size_t maker = edited.find("\u00A5");
    ASSERT_NE(maker, std::string::npos);
    // The yen sign is two bytes in UTF-8, so a space and the sign take three. The erase then drops
    // the byte after them, the cell the maker moves onto, which keeps the row's width. That cell
    // must be a one-byte character such as a blank; half of a longer glyph would be left behind
    // and refused.
    edited.replace(maker, 2, " \u00A5");
    edited.erase(maker + 3, 1);
    toolRun::Result level = run({"from-text", file("a.txt", edited)});
    ASSERT_EQ(level.exitCode, 0) << level.err;
    std::vector<std::string> rows = fixtures::cleanRows();
    fixtures::setTile(rows, 2, 6, ' ');
    // 157 is 0x9D, the code whose glyph is the yen sign.
    fixtures::setTile(rows, 2, 7, 157);
    EXPECT_EQ(level.out, fixtures::levelFile(rows));
    // The check reads the bytes from-text wrote, not the fixture's rows, and its findings are
    // shown from standard output.
    toolRun::Result check = run({"check", file("b.glz", level.out)});
    EXPECT_EQ(check.exitCode, 0) << check.out;
}

}  // namespace
