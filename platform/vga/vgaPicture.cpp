// The VGA picture.
#include "platform/vga/vgaPicture.h"

#include "platform/platform.h"

namespace vga {

namespace {

// Writes n pixels side by side; rgb is 0xRRGGBB.
void putPixels(uint8_t* p, uint32_t rgb, int n) {
    for (int i = 0; i < n; ++i, p += 4) {
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
        p[3] = 255;
    }
}

// drawCell
// One character cell; scale is 1 for 80 columns, 2 for 40.
void drawCell(platform::Cell cell, int col, int row, int scale, Blink blink, bool cursorHere,
              int cursorFirst, uint8_t* rgba) {
    const uint32_t back = screenMachine::vgaPalette[(cell.attr >> 4) & 7];
    uint32_t fore = screenMachine::vgaPalette[cell.attr & 15];
    // In the off phase the glyph takes the background colour and so vanishes.
    if ((cell.attr & 0x80) && !blink.textOn) fore = back;
    const bool lineGraphic = cell.ch >= 0xC0 && cell.ch <= 0xDF;
    const uint8_t* rows = glyphRows[cell.ch];
    for (int y = 0; y < glyphHeight; ++y) {
        // Column 5, row 2 at scale 1 starts at pixel 32 * 720 + 45 = 23085, byte 92340.
        uint8_t* p = rgba + ((row * glyphHeight + y) * pictureWidth + col * 9 * scale) * 4;
        if (cursorHere && y >= cursorFirst && y <= cursorLastLine) {
            // Takes the attribute's colour, not fore, so the cursor still shows while blinking
            // text is off.
            putPixels(p, screenMachine::vgaPalette[cell.attr & 15], 9 * scale);
            continue;
        }
        const unsigned bits = rows[y];
        for (int x = 0; x < 9; ++x) {
            // Bit 7 is x 0. With bits 0x01, code 0xC4 lights x 7 and 8 and so meets the next cell,
            // while code 0x41 lights x 7 alone.
            const bool on = x < 8 ? (bits >> (7 - x)) & 1 : lineGraphic && (bits & 1);
            putPixels(p + x * scale * 4, on ? fore : back, scale);
        }
    }
}

}  // namespace

void drawCellOf(const platform::TextScreen& screen, int col, int row, Blink blink, uint8_t* rgba) {
    // 40 * 9 * 2 and 80 * 9 both give the picture's 720 pixels.
    const int scale = screen.cols() == 40 ? 2 : 1;
    const bool cursorHere = screen.cursorShape() != platform::cursorHidden && blink.cursorOn &&
                            col == screen.cursorX() && row == screen.cursorY();
    // Shape 1 is the solid block; every other shown shape the underline.
    const int cursorFirst = screen.cursorShape() == 1 ? 0 : cursorFirstLine;
    drawCell(screen.at(col, row), col, row, scale, blink, cursorHere, cursorFirst, rgba);
}

// rgba must hold 720 * 400 * 4 = 1152000 bytes; the cells cover all of it, so it needs no clearing
// first.
void drawScreen(const platform::TextScreen& screen, Blink blink, uint8_t* rgba) {
    for (int row = 0; row < platform::TextScreen::rows; ++row)
        for (int col = 0; col < screen.cols(); ++col) drawCellOf(screen, col, row, blink, rgba);
}

}  // namespace vga
