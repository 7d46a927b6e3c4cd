// The terminal's screen: a shadow of what the terminal shows, and the bytes that
// bring it to the wanted PC text screen, changed cells only. Supports PC colours as
// 16 ANSI colours or the VGA palette in 24-bit colour, cells one or two columns
// wide, the screen placed anywhere in a larger terminal, and the cursor. Draws a
// cell by what it looks like, not by its code: a full block as a blank on its
// colour, runs of blanks as erases or repeats, a few changes in the cheapest order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/textScreen.h"

namespace term {

enum class Colors : uint8_t { ansi16, truecolor };

// Where the PC screen stands in the terminal.
struct Layout {
    int termCols = 40;
    int termRows = 25;
    int originX = 0;    // terminal column (0-based) of the screen's first cell
    int originY = 0;    // terminal row of the screen's first row
    int cellWidth = 1;  // terminal columns per PC cell: 1, or 2 as in 40-column mode
};

// The PC cell (1-based column and row) under the terminal's 1-based column x
// and row y, for a screen of screenCols columns; false off the screen.
bool cellAt(const Layout& layout, int screenCols, int x, int y, int& col, int& row);

// SGR colour numbers of a PC colour (0 to 15): 30-37 / 90-97 and 40-47 / 100-107.
int sgrForeground(int pcColor);
int sgrBackground(int pcColor);
// The VGA palette entry of a PC colour as 0xRRGGBB.
uint32_t vgaRgb(int pcColor);

// Whether two cells look alike: a blank's foreground cannot be seen.
bool looksSame(platform::Cell a, platform::Cell b);

// The characters that stand for a PC cell of the given width.
void appendGlyph(uint8_t ch, int cellWidth, std::string& out);

// Synchronized output: a terminal shows an update of this many bytes or more
// half-drawn often enough to wrap it; a smaller one comes in one read anyway.
constexpr size_t syncMinBytes = 1024;
// Whether a frame's bytes are worth wrapping: the paint after a reset always,
// any other update from syncMinBytes on.
inline bool wantsSync(size_t bytes, bool repaint) {
    return bytes > 0 && (repaint || bytes >= syncMinBytes);
}

class Renderer {
public:
    // Forgets what the terminal shows: the next frame clears it and paints all.
    void reset(const Layout& layout, Colors colors);
    const Layout& layout() const { return layout_; }
    // Whether the terminal repeats a character (ESC [ n b), which a run of equal
    // cells then costs instead of each of its glyphs. Kept across resets.
    void setRepeat(bool on) { repeat_ = on; }
    // Whether the terminal has the bright backgrounds (SGR 100-107, or 24-bit
    // colour); the Linux console has not. Kept across resets.
    void setBrightBackgrounds(bool on) { brightBackgrounds_ = on; }
    // Whether a full block may be drawn as a space on its colour. Kept across resets.
    void setBlocksAsSpaces(bool on) { blocksAsSpaces_ = on; }
    // Whether the terminal erases characters (ESC [ n X) in the background in
    // force, which a run of blanks may then cost instead. Kept across resets.
    void setErase(bool on) { erase_ = on; }
    // Whether the terminal's erases (and its clear) may leave a background other
    // than black. Kept across resets.
    void setColouredErase(bool on) { colouredErase_ = on; }
    // Appends the bytes that make the terminal show want (cells and cursor).
    void frame(const platform::TextScreen& want, std::string& out);
    // Whether the last frame painted everything, after a reset.
    bool repainted() const { return repainted_; }

private:
    void drawCell(int x, int y, std::string& out);
    int drawRun(int x, int y, int end, std::string& out);
    void moveTo(int col, int row, std::string& out);
    void setAttr(uint8_t attr, bool blank, std::string& out);
    void appendColor(bool fore, int pcColor, std::string& out);
    platform::Cell drawnAs(platform::Cell c) const;
    std::string movement(int col, int row) const;
    // A place to draw at: a changed cell, or where a row's erased end starts.
    struct Spot {
        int x, y;
    };
    bool changedAt(int x, int y) const;
    int costOf(Spot spot, int tail) const;
    void drawSpot(Spot spot, int tail, std::string& out);
    void drawRows(int visibleRows, int visibleCols, const int* tails, std::string& out);
    // What the drawing changes of the renderer's own, to try another order.
    struct Drawn {
        platform::Cell shadow[platform::TextScreen::rows][platform::TextScreen::maxCols];
        bool known[platform::TextScreen::rows][platform::TextScreen::maxCols];
        int curCol, curRow, fg, bg;
    };
    void save(Drawn& d) const;
    void restore(const Drawn& d);
    platform::Cell at(int x, int y) const { return view_[y][x]; }

    Layout layout_;
    Colors colors_ = Colors::ansi16;
    bool valid_ = false;
    // The wanted screen as drawn (drawnAs), and what the terminal shows, in that form.
    platform::Cell view_[platform::TextScreen::rows][platform::TextScreen::maxCols];
    platform::Cell shadow_[platform::TextScreen::rows][platform::TextScreen::maxCols];
    bool known_[platform::TextScreen::rows][platform::TextScreen::maxCols] = {};
    int shadowCols_ = 0;
    int curCol_ = -1;  // the terminal cursor; -1 when not known
    int curRow_ = -1;
    int fg_ = -1;  // colours in force; -1 when not known
    int bg_ = -1;
    int cursorShown_ = -1;
    bool repainted_ = false;
    bool repeat_ = false;
    bool brightBackgrounds_ = true;
    bool blocksAsSpaces_ = true;
    bool erase_ = true;
    bool colouredErase_ = true;
    // Frames of up to maxOrdered spots are drawn in the cheapest order.
    static constexpr int maxOrdered = 48;
    static constexpr int maxPending = 256;
    Spot todo_[maxPending];
    Drawn before_;
    Drawn after_;
};

}  // namespace term
