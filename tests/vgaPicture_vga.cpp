// The VGA picture against the console font's own bits and the VGA palette.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/textScreen.h"
#include "platform/vga/vgaPicture.h"

namespace {

using Glyph = std::vector<uint8_t>;

// readPsf1
// A gzipped PSF1 font's glyphs by the characters its Unicode table gives them.
std::map<uint32_t, Glyph> readPsf1(const std::string& path) {
    std::map<uint32_t, Glyph> byChar;
    // popen succeeds even when gzip then fails, for instance on a missing file; the output is just
    // empty, and the size check below turns that into an empty map.
    std::string cmd = "gzip -dc '" + path + "'";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return byChar;
    std::vector<uint8_t> d;
    // An int, so that EOF stays distinct from a byte of 0xFF.
    int c;
    while ((c = std::fgetc(p)) != EOF) d.push_back(static_cast<uint8_t>(c));
    pclose(p);
    // The length is tested first, so that the header's four bytes exist before they are read: two
    // magic bytes, the mode, and the bytes per glyph. Only 16-row glyphs are taken, as the offsets
    // below count on 16 bytes each.
    if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04 || d[3] != 16) return byChar;
    const size_t count = d[2] & 1 ? 512 : 256;
    // The Unicode table starts after the bitmaps: at 4 + 256 * 16 = 4100, or at 8196 with 512
    // glyphs.
    size_t pos = 4 + count * 16;
    // The table has one run of entries per glyph, in glyph order, so pos carries over from glyph
    // to glyph. A table cut short ends the loop and keeps what was read; reaching it at all means
    // every bitmap lies within d.
    for (size_t g = 0; g < count && pos + 1 < d.size(); ++g) {
        // Starts afresh for each glyph: once set, the rest of that glyph's run spells
        // multi-character sequences, which have no single character to be filed under.
        bool sequence = false;
        while (pos + 1 < d.size()) {
            // Low byte first: 3A 26 gives 0x263A.
            uint32_t v = d[pos] | d[pos + 1] << 8;
            pos += 2;
            if (v == 0xFFFF) break;
            // Where several glyphs claim one character, the first one keeps it.
            if (v == 0xFFFE)
                sequence = true;
            else if (!sequence && !byChar.count(v))
                byChar[v] = Glyph(d.begin() + 4 + g * 16, d.begin() + 4 + (g + 1) * 16);
        }
    }
    return byChar;
}

const std::map<uint32_t, Glyph>& fullGreek() {
    // Read and unpacked once, on the first call; the reference stays good for later cases.
    static const auto font = readPsf1(GLOZ_FONT_DIR "/FullGreek-VGA16.psf.gz");
    return font;
}
const std::map<uint32_t, Glyph>& lat15() {
    static const auto font = readPsf1(GLOZ_FONT_DIR "/Lat15-VGA16.psf.gz");
    return font;
}

struct Picture {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(vga::pictureWidth * vga::pictureHeight * 4);
    // The pixel as 0xRRGGBB, to compare with the colour constants. Each look also expects full
    // opacity, so alpha is tested wherever a colour is.
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * vga::pictureWidth + x) * 4];
        EXPECT_EQ(p[3], 255);
        return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

// Callers that leave blink out use a hidden cursor and attributes with bit 7 clear, so the default
// phases cannot change what they see; the blink and cursor tests pass theirs.
Picture draw(const platform::TextScreen& s, vga::Blink blink = {}) {
    Picture pic;
    vga::drawScreen(s, blink, pic.rgba.data());
    return pic;
}

// A screen with one character at column x, row y (0-based), cursor hidden.
platform::TextScreen oneChar(int mode, int x, int y, uint8_t ch, uint8_t attr) {
    platform::TextScreen s;
    s.setMode(mode);
    s.setCursorShape(platform::cursorHidden);
    s.setAttr(attr);
    // gotoxy counts from 1: column 7, row 3 becomes (8, 4).
    s.gotoxy(x + 1, y + 1);
    s.putch(ch);
    return s;
}

// The two colours of attribute 0x1E: foreground 14 in the low four bits, background 1 above them.
constexpr uint32_t yellow = 0xFFFF55;
constexpr uint32_t blue = 0x0000AA;

// A case named by its code page 437 code: Code0xC9.
std::string codeName(uint8_t code) {
    char name[16];
    // Test names may hold only letters, digits and underscores and must differ within a suite, so
    // a code can stand only once in each list.
    std::snprintf(name, sizeof name, "Code0x%02X", code);
    return name;
}

struct GlyphCase {
    uint8_t code;
    uint32_t unicode;  // where the font holds its shape
    bool latin;        // in Lat15, not in FullGreek
};

class GlyphShape : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphShape, EachPixelIsTheFontsBit) {
    const GlyphCase g = GetParam();
    const auto& font = g.latin ? lat15() : fullGreek();
    // Stops here when the character is missing, or when the font could not be read and the map is
    // empty; at() below would throw.
    ASSERT_TRUE(font.count(g.unicode)) << "font lacks U+" << std::hex << g.unicode;
    const Glyph& bits = font.at(g.unicode);
    const Picture pic = draw(oneChar(platform::textModeC80, 7, 3, g.code, 0x1E));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            // The top bit is the leftmost pixel: a row of 0x80 lights only x = 0. Cells are 9
            // pixels wide, and the font gives just the first 8; NinthColumn tests the last.
            const bool on = (bits[y] >> (7 - x)) & 1;
            ASSERT_EQ(pic.at(7 * 9 + x, 3 * 16 + y), on ? yellow : blue)
                << "row " << y << " column " << x;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, GlyphShape,
    testing::Values(GlyphCase{'A', 'A', false}, GlyphCase{'g', 'g', false},
                    GlyphCase{0x01, 0x263A, false}, GlyphCase{0x04, 0x2666, false},
                    GlyphCase{0x10, 0x25B6, false}, GlyphCase{0x11, 0x25C0, false},
                    GlyphCase{0x1E, 0x25B2, false}, GlyphCase{0xB3, 0x2502, false},
                    GlyphCase{0xC9, 0x2554, false}, GlyphCase{0xCD, 0x2550, false},
                    GlyphCase{0xDB, 0x2588, false}, GlyphCase{0xE0, 0x03B1, false},
                    GlyphCase{0x86, 0x00E5, true}, GlyphCase{0x95, 0x00F2, true}),
    [](const auto& info) { return codeName(info.param.code); });

struct NinthCase {
    uint8_t code;
    bool repeats;
};

class NinthColumn : public testing::TestWithParam<NinthCase> {};

TEST_P(NinthColumn, RepeatsTheEighthOnlyForLineGraphics) {
    const NinthCase c = GetParam();
    const Picture pic = draw(oneChar(platform::textModeC80, 2, 5, c.code, 0x1E));
    // Guards against an empty pass: with no lit pixel in the eighth column, both columns would be
    // blue whether or not the ninth repeats.
    bool anyEighth = false;
    for (int y = 0; y < 16; ++y) {
        const uint32_t eighth = pic.at(2 * 9 + 7, 5 * 16 + y);
        const uint32_t ninth = pic.at(2 * 9 + 8, 5 * 16 + y);
        anyEighth = anyEighth || eighth == yellow;
        EXPECT_EQ(ninth, c.repeats ? eighth : blue) << "row " << y;
    }
    EXPECT_TRUE(anyEighth) << "the case needs a glyph that reaches its eighth column";
}

// 0xC0 and 0xDF repeat, while the shades 0xB0 to 0xB2 reach the eighth column and still leave the
// ninth as background.
INSTANTIATE_TEST_SUITE_P(Codes, NinthColumn,
                         testing::Values(NinthCase{0xC0, true}, NinthCase{0xC4, true},
                                         NinthCase{0xCD, true}, NinthCase{0xDB, true},
                                         NinthCase{0xDF, true}, NinthCase{0xB0, false},
                                         NinthCase{0xB1, false}, NinthCase{0xB2, false},
                                         NinthCase{0xE0 + 0x1B, false}, NinthCase{0x1A, false}),
                         [](const auto& info) { return codeName(info.param.code); });

TEST(VgaPicture, FortyColumnCellsAreTheEightyColumnCellDoubled) {
    const uint8_t codes[] = {0x02, 'W', 0xC5, 0xB1};
    for (uint8_t code : codes) {
        const Picture narrow = draw(oneChar(platform::textModeC80, 4, 2, code, 0x4F));
        const Picture wide = draw(oneChar(platform::textModeC40, 4, 2, code, 0x4F));
        for (int y = 2 * 16; y < 3 * 16; ++y)
            for (int x = 0; x < 9; ++x) {
                // Pixels double across only, the ninth column included; y is the same in both. For
                // x = 3, narrow pixel 39 must appear at wide pixels 78 and 79.
                ASSERT_EQ(wide.at(4 * 18 + 2 * x, y), narrow.at(4 * 9 + x, y)) << int(code);
                ASSERT_EQ(wide.at(4 * 18 + 2 * x + 1, y), narrow.at(4 * 9 + x, y)) << int(code);
            }
        // The cells beside it stay the blank screen's black.
        EXPECT_EQ(wide.at(3 * 18 + 17, 2 * 16 + 8), 0x000000u);
        // The wide cell covers pixels 72 to 89, so the two looks at 71 and 90 are at its immediate
        // neighbours.
        EXPECT_EQ(wide.at(5 * 18, 2 * 16 + 8), 0x000000u);
    }
}

TEST(VgaPicture, ColoursAreTheVgaPalette) {
    // Indexed by the attribute's colour number. Number 6 is the odd one: its green is halved,
    // giving brown instead of dark yellow.
    const uint32_t vga[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    platform::TextScreen s;
    s.setMode(platform::textModeC80);
    s.setCursorShape(platform::cursorHidden);
    // Row r, column c: a full block in colour c on background r % 8, then a blank.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c) {
            // Row 1, column 14 gives 0x1E. Rows stop at 7 because a background of 8 or more would
            // set bit 7, which is blink.
            s.setAttr(static_cast<uint8_t>(r << 4 | c));
            s.gotoxy(2 * c + 1, r + 1);
            s.putch(0xDB);
            s.putch(' ');
        }
    const Picture pic = draw(s);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c) {
            // Looks near the middle of each cell: for r = 1, c = 14 the block is read at (256, 24)
            // and its blank at (265, 24).
            EXPECT_EQ(pic.at(2 * c * 9 + 4, r * 16 + 8), vga[c]) << "foreground " << c;
            EXPECT_EQ(pic.at((2 * c + 1) * 9 + 4, r * 16 + 8), vga[r]) << "background " << r;
        }
}

TEST(VgaPicture, BlinkingTextShowsOnlyInItsOnPhase) {
    // 0x9E is 0x1E with the blink bit set. The cursor's phase is the same in both draws, so only
    // the text's phase can turn the block into plain background.
    const platform::TextScreen s = oneChar(platform::textModeC80, 0, 0, 0xDB, 0x9E);
    EXPECT_EQ(draw(s, {true, true}).at(4, 8), yellow);
    EXPECT_EQ(draw(s, {true, false}).at(4, 8), blue);
}

struct CursorCase {
    int shape;
    bool phaseOn;
    int firstLine;  // -1: no cursor
};

class Cursor : public testing::TestWithParam<CursorCase> {};

TEST_P(Cursor, DrawnOnItsScanLinesInTheForeground) {
    const CursorCase c = GetParam();
    platform::TextScreen s;
    s.setMode(platform::textModeC40);
    s.setAttr(0x1A);
    // Comes after setAttr so that the blank cells take the blue background that the checks expect,
    // in this cell and in its neighbour.
    s.clear();
    s.gotoxy(6, 4);
    s.setCursorShape(c.shape);
    const Picture pic = draw(s, {c.phaseOn, true});
    for (int y = 0; y < 16; ++y) {
        const bool on = c.firstLine >= 0 && y >= c.firstLine && y <= 14;
        for (int x = 0; x < 18; ++x)
            ASSERT_EQ(pic.at(5 * 18 + x, 3 * 16 + y), on ? 0x55FF55u : blue)
                << "line " << y << " x " << x;
    }
    // Only that cell.
    EXPECT_EQ(pic.at(4 * 18 + 9, 3 * 16 + 14), blue);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Cursor,
                         testing::Values(CursorCase{platform::cursorNormal, true, 13},
                                         CursorCase{platform::cursorNormal, false, -1},
                                         CursorCase{platform::cursorHidden, true, -1},
                                         CursorCase{1, true, 0}),
                         [](const auto& info) {
                             const CursorCase& c = info.param;
                             const char* shape = c.shape == platform::cursorNormal   ? "Normal"
                                                 : c.shape == platform::cursorHidden ? "Hidden"
                                                                                     : "Solid";
                             return std::string(shape) +
                                    (c.phaseOn ? "InItsOnPhase" : "InItsOffPhase");
                         });

TEST(VgaPicture, BlinkPhasesFollowTheCardsFrames) {
    // Times on either side of a change: the cursor goes off between 114 and 115 ms and is back by
    // 229, when the text goes off. The text's phase lasts twice the cursor's, and by 458 both are
    // on again.
    struct {
        int64_t ms;
        bool cursorOn;
        bool textOn;
    } cases[] = {{0, true, true},    {114, true, true}, {115, false, true}, {228, false, true},
                 {229, true, false}, {458, true, true}, {572, false, true}};
    for (auto c : cases) {
        vga::Blink b = vga::blinkAt(c.ms);
        EXPECT_EQ(b.cursorOn, c.cursorOn) << c.ms;
        EXPECT_EQ(b.textOn, c.textOn) << c.ms;
    }
}

TEST(VgaPicture, EveryVisibleCodeHasAGlyph) {
    for (int code = 1; code < 255; ++code) {
        if (code == ' ') continue;
        // One lit row is enough; the shapes themselves are compared only for the codes listed in
        // GlyphShape.
        bool any = false;
        for (uint8_t row : vga::glyphRows[code]) any = any || row != 0;
        EXPECT_TRUE(any) << "code " << code;
    }
    // The codes the loop above leaves out must be wholly blank.
    for (int code : {0, 32, 255})
        for (uint8_t row : vga::glyphRows[code]) EXPECT_EQ(row, 0) << "code " << code;
}

}  // namespace
