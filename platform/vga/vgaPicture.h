// The VGA picture: a PC text screen drawn as a VGA card draws its text modes, to
// a 720 x 400 RGBA image. No window system here; the SDL window and the browser
// page both show what this draws.
//
// - 8 x 16 glyphs of code page 437 in cells 9 pixels wide: the ninth column
//   repeats the eighth for codes 0xC0 to 0xDF (the line-drawing block) and is
//   background otherwise.
// - 80 columns: 9-pixel cells. 40 columns: every pixel twice as wide, 18-pixel
//   cells, so both modes fill 720 x 400.
// - Attribute: bits 0-3 foreground, 4-6 background, bit 7 blink (the foreground
//   shows only in the blink's on phase).
// - Cursor: scan lines 13 and 14 of its cell (shape 1, the solid one: lines 0
//   to 14), the whole cell wide, in the cell's foreground colour; drawn while
//   the shape is not hidden and its phase is on.
#pragma once
#include <cstdint>

#include "platform/screenMachine.h"
#include "platform/textScreen.h"

namespace vga {

inline constexpr int pictureWidth = 720;
inline constexpr int pictureHeight = 400;
inline constexpr int glyphHeight = 16;
inline constexpr int cursorFirstLine = 13;
inline constexpr int cursorLastLine = 14;

// Each code's glyph, 16 rows top down, bit 7 the leftmost pixel; generated at
// build time from the console fonts.
extern const uint8_t glyphRows[256][16];

// The blink phases the picture is drawn in.
using screenMachine::Blink;
using screenMachine::blinkAt;

// drawScreen
// The whole picture, pictureWidth * pictureHeight pixels of 4 bytes (R, G, B,
// A = 255), row by row, into rgba.
void drawScreen(const platform::TextScreen& screen, Blink blink, uint8_t* rgba);

// drawCellOf
// The pixels of one cell (0-based col and row) of that picture, just as
// drawScreen draws them, for a window that redraws only what changed.
void drawCellOf(const platform::TextScreen& screen, int col, int row, Blink blink, uint8_t* rgba);

}  // namespace vga
