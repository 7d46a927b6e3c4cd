// Captures of the window: each cell in the VGA palette colours of its attribute
// and in the font's glyph, and the picture's 4:3 shape whatever the window's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/vga/vgaPicture.h"
#include "tests/sdl/session.h"

namespace {

using xs::Capture;
using xs::Present;

struct Rect {
    int x, y, w, h;
};

// The window pixel that shows picture pixel (px, py), the picture being shown in r.
uint32_t sample(const Capture& c, const Rect& r, int px, int py) {
    const int x = r.x + static_cast<int>((px + 0.5) * r.w / vga::pictureWidth);
    const int y = r.y + static_cast<int>((py + 0.5) * r.h / vga::pictureHeight);
    return c.at(x, y);
}

// How many of a 40-column cell's pixels differ from glyph code in fore on back.
int cellMismatches(const Capture& c, const Rect& r, int col, int row, uint8_t code, uint32_t fore,
                   uint32_t back) {
    int bad = 0;
    const bool lineGraphic = code >= 0xC0 && code <= 0xDF;
    for (int gy = 0; gy < 16; ++gy)
        for (int px = 0; px < 18; ++px) {
            const int gx = px / 2;
            const uint8_t bits = vga::glyphRows[code][gy];
            const bool on = gx < 8 ? (bits >> (7 - gx)) & 1 : lineGraphic && (bits & 1);
            if (sample(c, r, col * 18 + px, row * 16 + gy) != (on ? fore : back)) ++bad;
        }
    return bad;
}

constexpr uint32_t black = 0x000000, blue = 0x0000AA, green = 0x00AA00, magenta = 0xAA00AA,
                   lightGrey = 0xAAAAAA, darkGrey = 0x555555, lightRed = 0xFF5555,
                   yellow = 0xFFFF55, white = 0xFFFFFF, cyan = 0x00AAAA;

class WindowPicture : public xs::WindowTest {
protected:
    void SetUp() override {
        xs::WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        startInRoom();
    }

    // A capture of the window once it has size w x h and Gloz's cell in white.
    Capture captureWhen(int w, int h, const Rect& r) {
        Capture c;
        xs::waitFor([&] {
            c = xs::capture(*server, window);
            return c.width == w && c.height == h &&
                   cellMismatches(c, r, 1, 18, 2, white, black) == 0;
        });
        c.savePpm(dir + "/window.ppm");
        return c;
    }
};

TEST_F(WindowPicture, EachCellInItsPaletteColoursAndItsGlyph) {
    // On a 1600 x 1200 desktop the window opens at twice 640 x 480, the picture filling it.
    const Rect r{0, 0, 1280, 960};
    const Capture c = captureWhen(1280, 960, r);
    ASSERT_EQ(c.width, 1280);
    struct {
        const char* what;
        int col, row;
        uint8_t code;
        uint32_t fore, back;
    } cells[] = {
        {"wall, top left", 0, 0, 0xDB, blue, black}, {"wall block", 9, 18, 0xDB, blue, black},
        {"Gloz", 1, 18, 0x02, white, black},         {"diamond", 20, 18, 0x04, lightRed, black},
        {"ladder", 30, 15, 0x7C, blue, black},       {"empty", 5, 10, ' ', black, black},
        {"banner G", 13, 20, 'G', darkGrey, black},  {"name line", 0, 21, 0xC4, blue, black},
        {"name R", 18, 21, 'R', cyan, black},        {"Score: S", 2, 22, 'S', lightGrey, black},
        {"Score: :", 7, 22, ':', lightGrey, black},  {"score digit", 9, 22, '0', green, black},
        {"Lives: L", 28, 22, 'L', lightGrey, black}, {"lives digit", 36, 22, '4', green, black},
        {"gauge E", 0, 23, 'E', yellow, black},      {"gauge F", 39, 23, 'F', yellow, black},
        {"gauge dot", 5, 23, 0xF9, magenta, black},  {"row 24", 20, 24, ' ', black, black},
    };
    for (const auto& cell : cells)
        EXPECT_EQ(cellMismatches(c, r, cell.col, cell.row, cell.code, cell.fore, cell.back), 0)
            << cell.what;
}

// The picture's place measured from the capture: the top wall row gives its
// left and right edges, the left wall column its top and the bottom of map row
// 19, which lies at four fifths of its height.
Rect measure(const Capture& c) {
    Rect m{-1, -1, 0, 0};
    for (int y = 0; y < c.height && m.y < 0; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.at(x, y) != black) {
                m.x = x;
                m.y = y;
                break;
            }
    if (m.y < 0) return m;
    const int probeY = m.y + 1;
    int right = m.x;
    while (right + 1 < c.width && c.at(right + 1, probeY) != black) ++right;
    int bottom = m.y;
    while (bottom + 1 < c.height && c.at(m.x + 1, bottom + 1) != black) ++bottom;
    m.w = right - m.x + 1;
    m.h = static_cast<int>((bottom - m.y + 1) * 5.0 / 4.0 + 0.5);
    return m;
}

TEST_F(WindowPicture, KeepsFourToThreeWhenTheWindowIsWideOrTall) {
    struct {
        const char* shape;
        int w, h;
    } shapes[] = {{"wide", 1600, 600}, {"tall", 600, 1100}, {"back to its first size", 1280, 960}};
    // The whole window on the screen, where it can be captured.
    server->xdotool("windowmove " + std::to_string(window) + " 0 0");
    for (const auto& s : shapes) {
        server->xdotool("windowsize " + std::to_string(window) + " " + std::to_string(s.w) + " " +
                        std::to_string(s.h));
        Capture c;
        Rect m{};
        ASSERT_TRUE(xs::waitFor([&] {
            c = xs::capture(*server, window);
            if (c.width != s.w || c.height != s.h) return false;
            m = measure(c);
            // Until the game draws again the window may show the picture of before.
            return m.w > 0 && std::abs(m.w * 3 - m.h * 4) <= 12 &&
                   std::abs(m.x - (s.w - m.w) / 2) <= 2 && std::abs(m.y - (s.h - m.h) / 2) <= 3;
        })) << s.shape
            << ": picture " << m.w << " x " << m.h << " at " << m.x << ", " << m.y << " in "
            << c.width << " x " << c.height;
        c.savePpm(dir + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".ppm");
        // Centred, as large as fits, black around it.
        EXPECT_LE(std::abs(m.x - (s.w - m.w) / 2), 2) << s.shape;
        EXPECT_LE(std::abs(m.y - (s.h - m.h) / 2), 3) << s.shape;
        EXPECT_GE(m.w, std::min(s.w, s.h * 4 / 3) * 3 / 4) << s.shape;
        for (int y = 0; y < s.h; y += 7) {
            for (int x = 0; x < s.w; x += 7) {
                if (x < m.x - 1 || x > m.x + m.w || y < m.y - 1 || y > m.y + m.h) {
                    ASSERT_EQ(c.at(x, y), black) << s.shape << " at " << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
