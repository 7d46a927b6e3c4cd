// The terminal renderer: colour numbers, and the bytes of each frame replayed on a
// model terminal, which must then show the wanted screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/term/renderer.h"
#include "platform/textScreen.h"
#include "vtModel_term.h"

namespace {

using platform::TextScreen;

TEST(RendererTerm, PcColoursToSgr) {
    // PC: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey, +8 bright.
    // ANSI: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white.
    const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(term::sgrForeground(pc), foreground[pc]) << pc;
        EXPECT_EQ(term::sgrBackground(pc), foreground[pc] + 10) << pc;
    }
}

TEST(RendererTerm, VgaPalette) {
    const uint32_t vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(term::vgaRgb(pc), vga[pc]) << pc;
}

// Whether the model shows every cell of want as a PC would, in its layout, to the
// eye: a full block may be a blank on its colour.
::testing::AssertionResult showsScreen(const vt::Model& m, const TextScreen& want,
                                       const term::Layout& l, bool truecolor = false) {
    for (int y = 0; y < TextScreen::rows; ++y)
        for (int x = 0; x < want.cols(); ++x) {
            const platform::Cell c = want.at(x, y);
            const vt::Cell& got = m.at(l.originX + x * l.cellWidth, l.originY + y);
            const int fg = c.attr & 15;
            const int bg = (c.attr >> 4) & 7;
            const int wantBg =
                truecolor ? 1000 + static_cast<int>(term::vgaRgb(bg)) : term::sgrBackground(bg);
            const int wantFg =
                truecolor ? 1000 + static_cast<int>(term::vgaRgb(fg)) : term::sgrForeground(fg);
            if (!(vt::seen(got) == vt::seen(c.ch, wantFg, wantBg)))
                return ::testing::AssertionFailure()
                       << "cell " << x << "," << y << ": want code " << int(c.ch) << " attr "
                       << int(c.attr) << ", shows code " << got.ch << " fg " << got.fg << " bg "
                       << got.bg;
        }
    if (!m.unknown.empty())
        return ::testing::AssertionFailure() << "sequence not understood: " << m.unknown[0];
    return ::testing::AssertionSuccess();
}

// A screen with every code in a spread of attributes, as a level start would draw.
void fillBusy(TextScreen& s) {
    s.setMode(1);
    for (int y = 0; y < 25; ++y) {
        s.gotoxy(1, y + 1);
        for (int x = 0; x < 40; ++x) {
            int code = (y * 40 + x) % 256;
            if (code == 7 || code == 8 || code == 10 || code == 13) code = 219;
            s.setAttr(static_cast<uint8_t>((x * 7 + y * 3) % 128));
            if (y == 24 && x == 39) break;  // writing the last cell would scroll
            s.putch(static_cast<uint8_t>(code));
        }
    }
}

// Small steps of a deterministic generator.
uint32_t nextRandom(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

TEST(RendererTerm, ReplayedFramesShowTheWantedScreen) {
    TextScreen want;
    fillBusy(want);
    term::Renderer r;
    term::Layout l;
    r.reset(l, term::Colors::ansi16);
    vt::Model m(40, 25);
    std::string out;
    r.frame(want, out);
    m.feed(out);
    ASSERT_TRUE(showsScreen(m, want, l));

    // Many frames of a few random changes each, some of them blanks and clears.
    uint32_t seed = 12345;
    for (int frame = 0; frame < 300; ++frame) {
        int changes = 1 + static_cast<int>(nextRandom(seed) % 6);
        for (int i = 0; i < changes; ++i) {
            int x = static_cast<int>(nextRandom(seed) % 40);
            int y = static_cast<int>(nextRandom(seed) % 24);
            want.gotoxy(x + 1, y + 1);
            want.setAttr(static_cast<uint8_t>(nextRandom(seed) % 128));
            uint32_t kind = nextRandom(seed) % 10;
            if (kind == 0)
                want.clearToEol();
            else
                want.putch(kind < 3 ? ' ' : static_cast<uint8_t>(14 + nextRandom(seed) % 240));
        }
        out.clear();
        r.frame(want, out);
        m.feed(out);
        ASSERT_TRUE(showsScreen(m, want, l)) << "after frame " << frame;
    }
}

TEST(RendererTerm, SendsOnlyChangedCells) {
    TextScreen want;
    fillBusy(want);
    term::Renderer r;
    r.reset(term::Layout{}, term::Colors::ansi16);
    vt::Model m(40, 25);
    std::string out;
    r.frame(want, out);
    m.feed(out);

    out.clear();
    r.frame(want, out);
    EXPECT_EQ(out, "") << "nothing changed, nothing sent";

    // Cells far apart, so that no cell between them is worth writing again.
    const std::pair<int, int> changed[] = {{3, 2}, {20, 10}, {38, 23}};
    for (auto [x, y] : changed) {
        want.gotoxy(x + 1, y + 1);
        want.setAttr(0x1E);
        want.putch('G');
    }
    m.forgetWrites();
    out.clear();
    r.frame(want, out);
    m.feed(out);
    // In whichever order costs least.
    std::vector<std::pair<int, int>> written = m.writtenCells();
    std::sort(written.begin(), written.end(), [](auto a, auto b) {
        return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first);
    });
    EXPECT_EQ(written, (std::vector<std::pair<int, int>>{{3, 2}, {20, 10}, {38, 23}}));
    EXPECT_TRUE(showsScreen(m, want, term::Layout{}));
}

TEST(RendererTerm, ForegroundOfABlankIsNotSent) {
    TextScreen want;
    want.setMode(1);
    want.setCursorShape(platform::cursorHidden);
    term::Renderer r;
    r.reset(term::Layout{}, term::Colors::ansi16);
    std::string out;
    r.frame(want, out);
    // A blank in another foreground on the same background looks the same.
    want.gotoxy(6, 6);
    want.setAttr(0x03);
    want.putch(' ');
    out.clear();
    r.frame(want, out);
    EXPECT_EQ(out, "");
}

TEST(RendererTerm, ClearingARowCostsLessThanItsBlanks) {
    TextScreen want;
    want.setMode(1);
    want.gotoxy(1, 5);
    for (int i = 0; i < 40 - 1; ++i) want.putch('#');
    term::Renderer r;
    r.reset(term::Layout{}, term::Colors::ansi16);
    vt::Model m(40, 25);
    std::string out;
    r.frame(want, out);
    m.feed(out);

    want.gotoxy(11, 5);
    want.setAttr(0x10);
    want.clearToEol();
    out.clear();
    r.frame(want, out);
    m.feed(out);
    EXPECT_LT(out.size(), 30u) << "30 cells are cleared";
    EXPECT_TRUE(showsScreen(m, want, term::Layout{}));
}

TEST(RendererTerm, WideCellsCentredInALargerTerminal) {
    TextScreen want;
    want.setMode(1);
    want.setAttr(0x4E);
    want.gotoxy(1, 1);
    want.putch(219);  // █ fills both columns
    want.putch('A');  // a letter is padded
    want.putch(196);  // ─ carries on
    want.putch(179);  // │ does not
    term::Layout l;
    l.termCols = 100;
    l.termRows = 30;
    l.cellWidth = 2;
    l.originX = 10;
    l.originY = 2;
    term::Renderer r;
    r.reset(l, term::Colors::ansi16);
    vt::Model m(100, 30);
    std::string out;
    r.frame(want, out);
    m.feed(out);
    EXPECT_TRUE(showsScreen(m, want, l));
    // The block fills both columns with its colour (a blank on it, or the glyph).
    EXPECT_EQ(m.row(2).substr(12), "A ──│");
    EXPECT_EQ(vt::seen(m.at(10, 2)), (vt::Seen{' ', -1, 103})) << "bright yellow";
    EXPECT_EQ(vt::seen(m.at(11, 2)), (vt::Seen{' ', -1, 103})) << "bright yellow";
    EXPECT_EQ(m.at(13, 2).bg, 41) << "the second column in the cell's colours";
    EXPECT_EQ(m.at(9, 2).bg, -1) << "the margin is left alone";
}

// The PC cell under a terminal position: the margins of a centred screen are
// no cell, and both columns of a wide cell are the same one.
TEST(RendererTerm, CellUnderATerminalPosition) {
    term::Layout wide;
    wide.termCols = 100;
    wide.termRows = 30;
    wide.cellWidth = 2;
    wide.originX = 10;
    wide.originY = 2;
    term::Layout plain;  // 40 x 25, nothing around it
    struct Case {
        const term::Layout* layout;
        int x, y;
        bool on;
        int col, row;
    };
    const Case cases[] = {
        {&plain, 1, 1, true, 1, 1},    {&plain, 40, 25, true, 40, 25}, {&plain, 41, 1, false, 0, 0},
        {&plain, 1, 26, false, 0, 0},  {&plain, 0, 1, false, 0, 0},    {&wide, 10, 3, false, 0, 0},
        {&wide, 11, 3, true, 1, 1},    {&wide, 12, 3, true, 1, 1},     {&wide, 13, 3, true, 2, 1},
        {&wide, 90, 27, true, 40, 25}, {&wide, 91, 27, false, 0, 0},   {&wide, 50, 2, false, 0, 0},
        {&wide, 50, 28, false, 0, 0},
    };
    for (const Case& c : cases) {
        int col = 0;
        int row = 0;
        ASSERT_EQ(term::cellAt(*c.layout, 40, c.x, c.y, col, row), c.on) << c.x << "," << c.y;
        if (c.on) {
            EXPECT_EQ(std::make_pair(col, row), std::make_pair(c.col, c.row)) << c.x << "," << c.y;
        }
    }
    int col = 0;
    int row = 0;
    ASSERT_TRUE(term::cellAt(plain, 80, 80, 1, col, row)) << "an 80-column screen is 80 cells wide";
    EXPECT_EQ(col, 80);
}

TEST(RendererTerm, TrueColourUsesTheVgaPalette) {
    TextScreen want;
    want.setMode(1);
    want.setAttr(0x6E);  // yellow on brown
    want.putch('$');
    term::Renderer r;
    r.reset(term::Layout{}, term::Colors::truecolor);
    vt::Model m(40, 25);
    std::string out;
    r.frame(want, out);
    m.feed(out);
    EXPECT_EQ(m.at(0, 0).fg, 1000 + 0xFFFF55);
    EXPECT_EQ(m.at(0, 0).bg, 1000 + 0xAA5500);
    EXPECT_TRUE(showsScreen(m, want, term::Layout{}, true));
}

TEST(RendererTerm, CursorFollowsItsShape) {
    TextScreen want;
    want.setMode(1);
    want.gotoxy(5, 7);
    want.setCursorShape(platform::cursorNormal);
    term::Renderer r;
    r.reset(term::Layout{}, term::Colors::ansi16);
    vt::Model m(40, 25);
    std::string out;
    r.frame(want, out);
    m.feed(out);
    EXPECT_TRUE(m.cursorShown());
    EXPECT_EQ(m.cursorX(), 4);
    EXPECT_EQ(m.cursorY(), 6);
    want.setCursorShape(platform::cursorHidden);
    out.clear();
    r.frame(want, out);
    m.feed(out);
    EXPECT_FALSE(m.cursorShown());
}

}  // namespace

namespace {

// Whether both columns of every wide cell show what its glyph asks there, the
// glyph's columns in the cell's foreground, all in its background, to the eye.
::testing::AssertionResult showsWideCells(const vt::Model& m, const TextScreen& want) {
    for (int y = 0; y < TextScreen::rows; ++y)
        for (int x = 0; x < want.cols(); ++x) {
            const platform::Cell c = want.at(x, y);
            std::string glyph;
            term::appendGlyph(c.ch, 2, glyph);
            size_t pos = 0;
            for (int col = 0; col < 2; ++col) {
                const int code = platform::cp437FromUtf8(glyph, pos);
                const vt::Cell& got = m.at(2 * x + col, y);
                const vt::Seen wanted = vt::seen(code, term::sgrForeground(c.attr & 15),
                                                 term::sgrBackground((c.attr >> 4) & 7));
                if (!(vt::seen(got) == wanted))
                    return ::testing::AssertionFailure()
                           << "column " << col << " of cell " << x << "," << y << ": want code "
                           << code << ", shows " << got.ch << " fg " << got.fg << " bg " << got.bg;
            }
        }
    if (!m.unknown.empty())
        return ::testing::AssertionFailure() << "sequence not understood: " << m.unknown[0];
    return ::testing::AssertionSuccess();
}

}  // namespace

// Random frames with runs of equal cells, at both widths, with and without the
// terminal's character repeat, as in a multiplexer (erases in black only) and on
// the Linux console (no bright backgrounds): every frame replayed shows the
// wanted screen.
TEST(RendererTerm, RepeatsAndWideCellsShowTheWantedScreen) {
    for (int width = 1; width <= 2; ++width)
        for (int kind = 0; kind < 4; ++kind) {
            const bool repeat = kind == 1;
            const bool multiplexer = kind == 2;
            const bool console = kind == 3;
            const std::string name = "width " + std::to_string(width) +
                                     (repeat        ? ", repeats"
                                      : multiplexer ? ", multiplexer"
                                      : console     ? ", console"
                                                    : "");
            TextScreen want;
            fillBusy(want);
            term::Renderer r;
            const term::Layout l{40 * width, 25, 0, 0, width};
            r.reset(l, term::Colors::ansi16);
            r.setRepeat(repeat);
            r.setColouredErase(!multiplexer);
            r.setBrightBackgrounds(!console);
            vt::Model m(40 * width, 25);
            uint32_t seed = 777;
            for (int frame = 0; frame < 300; ++frame) {
                // Runs of one glyph in one attribute, and single cells.
                const int changes = 1 + static_cast<int>(nextRandom(seed) % 4);
                for (int i = 0; i < changes; ++i) {
                    const int x = static_cast<int>(nextRandom(seed) % 40);
                    const int y = static_cast<int>(nextRandom(seed) % 24);
                    const int run = 1 + static_cast<int>(nextRandom(seed) % (40 - x));
                    const uint8_t glyphs[] = {219, 'A', ' ', 196, 177, 4, 221, 222};
                    const uint8_t ch = glyphs[nextRandom(seed) % 8];
                    want.gotoxy(x + 1, y + 1);
                    want.setAttr(static_cast<uint8_t>(nextRandom(seed) % 128));
                    for (int k = 0; k < run; ++k) want.putch(ch);
                }
                std::string out;
                r.frame(want, out);
                m.feed(out);
                if (width == 1) {
                    ASSERT_TRUE(showsScreen(m, want, l)) << name << ", frame " << frame;
                } else {
                    ASSERT_TRUE(showsWideCells(m, want)) << name << ", frame " << frame;
                }
                if (!repeat) {
                    ASSERT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9]+b")))
                        << name << ": no repeat without the terminal's";
                }
            }
        }
}

// A row of one glyph is the glyph and a repeat, where the terminal repeats.
TEST(RendererTerm, RunOfEqualCellsIsOneRepeat) {
    TextScreen want;
    want.setMode(1);
    want.setCursorShape(platform::cursorHidden);
    want.setAttr(0x01);
    want.gotoxy(1, 3);
    for (int i = 0; i < 40; ++i) want.putch(0xB1);
    for (int width = 1; width <= 2; ++width) {
        const term::Layout l{40 * width, 25, 0, 0, width};
        term::Renderer r;
        r.reset(l, term::Colors::ansi16);
        r.setRepeat(true);
        std::string out;
        r.frame(want, out);
        vt::Model m(40 * width, 25);
        m.feed(out);
        EXPECT_TRUE(showsScreen(m, want, l)) << width;
        // The first cell whole, then the other 39 cells' columns as repeats.
        const std::string rep =
            (width == 1 ? "▒" : "▒▒") + std::string("\x1b[") + std::to_string(39 * width) + "b";
        EXPECT_NE(out.find(rep), std::string::npos)
            << width << ": " << ::testing::PrintToString(out);
        std::string blocks;
        for (int i = 0; i < 40 * width; ++i) blocks += "▒";
        EXPECT_EQ(m.row(2), blocks) << width;
    }
}

// Where the second column of a wide cell already shows a blank of the cell's
// background, a new letter there is its first column alone.
TEST(RendererTerm, WideCellKeepsASecondColumnThatIsRight) {
    TextScreen want;
    want.setMode(1);
    want.setCursorShape(platform::cursorHidden);
    want.setAttr(0x1E);
    want.gotoxy(6, 4);
    want.putch('A');
    const term::Layout l{80, 25, 0, 0, 2};
    term::Renderer r;
    r.reset(l, term::Colors::ansi16);
    vt::Model m(80, 25);
    std::string out;
    r.frame(want, out);
    m.feed(out);
    want.gotoxy(6, 4);
    want.putch('B');
    out.clear();
    r.frame(want, out);
    m.feed(out);
    EXPECT_EQ(out.back(), 'B') << ::testing::PrintToString(out);
    EXPECT_EQ(out.find("B "), std::string::npos) << ::testing::PrintToString(out);
    EXPECT_TRUE(showsWideCells(m, want));
    // In another background the second column must be written too.
    want.gotoxy(6, 4);
    want.setAttr(0x2E);
    want.putch('C');
    out.clear();
    r.frame(want, out);
    m.feed(out);
    EXPECT_TRUE(showsWideCells(m, want));
}

TEST(RendererTerm, SynchronizedOutputForRepaintsAndLargeUpdates) {
    const struct {
        size_t bytes;
        bool repaint;
        bool wrapped;
    } cases[] = {{0, false, false},  {0, true, false},     {12, true, true},
                 {12, false, false}, {1023, false, false}, {1024, false, true}};
    for (const auto& c : cases)
        EXPECT_EQ(term::wantsSync(c.bytes, c.repaint), c.wrapped)
            << c.bytes << " bytes, repaint " << c.repaint;
    // The renderer says which frame painted everything.
    TextScreen want;
    want.setMode(1);
    term::Renderer r;
    r.reset(term::Layout{}, term::Colors::ansi16);
    std::string out;
    r.frame(want, out);
    EXPECT_TRUE(r.repainted());
    want.putch('x');
    r.frame(want, out);
    EXPECT_FALSE(r.repainted());
}

// A full block is a blank on its colour where the terminal has that background
// (fewer bytes, and no seams between rows); a bright one stays a block on a
// terminal without bright backgrounds, as the Linux console.
TEST(RendererTerm, BlockIsABlankOnItsColourWhereThatLooksTheSame) {
    const struct {
        const char* what;
        uint8_t attr;
        bool bright;
        vt::Cell shown;
    } cases[] = {
        {"blue block", 0x01, true, {' ', -1, 44}},
        {"blue block, no bright backgrounds", 0x01, false, {' ', -1, 44}},
        {"light red block", 0x0C, true, {' ', -1, 101}},
        {"light red block, no bright backgrounds", 0x0C, false, {0xDB, 91, 40}},
        {"yellow block on red", 0x4E, true, {' ', -1, 103}},
    };
    for (const auto& c : cases) {
        TextScreen want;
        want.setMode(1);
        want.setCursorShape(platform::cursorHidden);
        want.gotoxy(5, 3);
        want.setAttr(0x07);
        want.putch('a');
        want.setAttr(c.attr);
        want.putch(219);
        want.setAttr(0x07);
        want.putch('b');
        term::Renderer r;
        r.reset(term::Layout{}, term::Colors::ansi16);
        r.setBrightBackgrounds(c.bright);
        vt::Model m(40, 25);
        std::string out;
        r.frame(want, out);
        m.feed(out);
        const vt::Cell& got = m.at(5, 2);
        EXPECT_EQ(got.ch, c.shown.ch) << c.what;
        EXPECT_EQ(got.bg, c.shown.bg) << c.what;
        if (c.shown.ch != ' ') {
            EXPECT_EQ(got.fg, c.shown.fg) << c.what;
        }
        EXPECT_TRUE(showsScreen(m, want, term::Layout{})) << c.what;
        EXPECT_EQ(out.find("█") != std::string::npos, c.shown.ch != ' ') << c.what;
    }
}

// A run of blanks inside a row, where nothing is drawn right after it, is one
// erase of characters where the terminal may not repeat; the cursor then moves on.
TEST(RendererTerm, RunOfBlanksInsideARowIsOneErase) {
    for (bool colouredErase : {true, false}) {
        TextScreen want;
        want.setMode(1);
        want.setCursorShape(platform::cursorHidden);
        want.setAttr(0x07);
        want.gotoxy(1, 4);
        for (int i = 0; i < 40; ++i) want.putch('#');
        term::Renderer r;
        r.reset(term::Layout{}, term::Colors::ansi16);
        r.setColouredErase(colouredErase);
        vt::Model m(40, 25);
        std::string out;
        r.frame(want, out);
        m.feed(out);
        for (uint8_t attr : {0x07, 0x17}) {
            want.setAttr(attr);
            want.gotoxy(6, 4);
            for (int i = 0; i < 20; ++i) want.putch(' ');
            out.clear();
            r.frame(want, out);
            m.feed(out);
            const std::string name = std::string(colouredErase ? "coloured erase" : "black only") +
                                     ", attribute " + std::to_string(attr);
            EXPECT_TRUE(showsScreen(m, want, term::Layout{})) << name;
            const bool erased = out.find("\x1b[20X") != std::string::npos;
            EXPECT_EQ(erased, attr == 0x07 || colouredErase)
                << name << ": " << ::testing::PrintToString(out);
            EXPECT_LT(out.size(), erased ? 16u : 32u)
                << name << ": " << ::testing::PrintToString(out);
        }
    }
}

// The first paint clears the terminal in the background most blanks have, so
// that a screen of walls costs little; black where erases keep no colour.
TEST(RendererTerm, FirstPaintClearsInTheCommonestBackground) {
    TextScreen want;
    want.setMode(1);
    want.setCursorShape(platform::cursorHidden);
    want.setAttr(0x01);
    for (int y = 1; y <= 24; ++y) {
        want.gotoxy(1, y);
        for (int x = 0; x < 40; ++x) want.putch(219);
    }
    want.gotoxy(10, 10);
    want.setAttr(0x0E);
    want.putch('$');
    for (bool colouredErase : {true, false}) {
        term::Renderer r;
        r.reset(term::Layout{}, term::Colors::ansi16);
        r.setColouredErase(colouredErase);
        vt::Model m(40, 25);
        std::string out;
        r.frame(want, out);
        m.feed(out);
        EXPECT_TRUE(showsScreen(m, want, term::Layout{})) << colouredErase;
        if (colouredErase) {
            EXPECT_EQ(out.find("\x1b[37;44m\x1b[2J"), 4u) << ::testing::PrintToString(out);
            EXPECT_LT(out.size(), 60u) << ::testing::PrintToString(out);
        } else {
            EXPECT_NE(out.find("\x1b[37;40m\x1b[2J"), std::string::npos)
                << ::testing::PrintToString(out);
        }
    }
}
