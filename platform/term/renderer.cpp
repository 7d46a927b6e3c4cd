// The terminal's screen: shadow, diff and the bytes of each change.
#include "platform/term/renderer.h"

#include "platform/cp437.h"
#include "platform/platform.h"

namespace term {

using platform::Cell;
using platform::TextScreen;

namespace {

// ANSI numbers red as 1 and blue as 4, the PC the other way round.
constexpr int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint32_t vga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

bool isBlank(uint8_t ch) { return ch == 0 || ch == ' ' || ch == 255; }

// The bytes of the first UTF-8 character of s.
size_t firstCharLength(const std::string& s) {
    if (s.empty()) return 0;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return n < s.size() ? n : s.size();
}

void appendNum(int n, std::string& out) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += buf[--len];
}

// A cursor movement of n (at least 1) with final byte f: ESC [ n f, n left out when 1.
void appendMove(int n, char f, std::string& out) {
    out += "\x1b[";
    if (n != 1) appendNum(n, out);
    out += f;
}

// What follows a glyph in the second column of a wide cell: blocks and the
// horizontal strokes of line glyphs carry on, everything else gets a blank.
const char* rightHalf(uint8_t ch) {
    switch (ch) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDF: return platform::cp437ToUtf8(ch);
    case 0xDD: return " ";
    case 0xDE: return "█";
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC4:
    case 0xC5:
    case 0xC7:
    case 0xD0:
    case 0xD2:
    case 0xD3:
    case 0xD6:
    case 0xD7:
    case 0xDA: return "─";
    case 0xC6:
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF:
    case 0xD1:
    case 0xD4:
    case 0xD5:
    case 0xD8: return "═";
    default: return " ";
    }
}

}  // namespace

bool cellAt(const Layout& layout, int screenCols, int x, int y, int& col, int& row) {
    const int dx = x - 1 - layout.originX;
    const int dy = y - 1 - layout.originY;
    if (dx < 0 || dy < 0 || layout.cellWidth < 1 || dx >= screenCols * layout.cellWidth ||
        dy >= platform::TextScreen::rows)
        return false;
    col = dx / layout.cellWidth + 1;
    row = dy + 1;
    return true;
}

int sgrForeground(int pcColor) { return (pcColor & 8 ? 90 : 30) + ansiOfPc[pcColor & 7]; }
int sgrBackground(int pcColor) { return (pcColor & 8 ? 100 : 40) + ansiOfPc[pcColor & 7]; }
uint32_t vgaRgb(int pcColor) { return vga[pcColor & 15]; }

bool looksSame(Cell a, Cell b) {
    if ((a.attr & 0x70) != (b.attr & 0x70)) return false;
    if (isBlank(a.ch) && isBlank(b.ch)) return true;
    return a.ch == b.ch && (a.attr & 0x0F) == (b.attr & 0x0F);
}

void appendGlyph(uint8_t ch, int cellWidth, std::string& out) {
    if (cellWidth == 2 && ch == 0xDD) {
        out += "█ ";
        return;
    }
    if (cellWidth == 2 && ch == 0xDE) {
        out += " █";
        return;
    }
    out += platform::cp437ToUtf8(ch);
    if (cellWidth == 2) out += rightHalf(ch);
}

void Renderer::reset(const Layout& layout, Colors colors) {
    layout_ = layout;
    colors_ = colors;
    valid_ = false;
}

void Renderer::appendColor(bool fore, int pcColor, std::string& out) {
    if (colors_ == Colors::truecolor) {
        uint32_t rgb = vgaRgb(pcColor);
        out += fore ? "38;2;" : "48;2;";
        appendNum(static_cast<int>(rgb >> 16), out);
        out += ';';
        appendNum(static_cast<int>((rgb >> 8) & 0xFF), out);
        out += ';';
        appendNum(static_cast<int>(rgb & 0xFF), out);
    } else {
        appendNum(fore ? sgrForeground(pcColor) : sgrBackground(pcColor), out);
    }
}

// setAttr
// The SGR for a PC attribute, only the colours that differ from those in force; a
// blank needs its background alone.
void Renderer::setAttr(uint8_t attr, bool blank, std::string& out) {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    bool needFg = !blank && fg != fg_;
    if (blank && fg_ < 0) needFg = true;  // nothing known yet: set both
    bool needBg = bg != bg_;
    if (!needFg && !needBg) return;
    out += "\x1b[";
    if (needFg) appendColor(true, fg, out);
    if (needFg && needBg) out += ';';
    if (needBg) appendColor(false, bg, out);
    out += 'm';
    if (needFg) fg_ = fg;
    bg_ = bg;
}

// moveTo
// The shortest way for the cursor to a terminal cell: absolute, relative, a
// carriage return or line feed, or writing again the cells in between.
void Renderer::moveTo(const TextScreen& want, int col, int row, std::string& out) {
    if (curCol_ == col && curRow_ == row) return;
    std::string best = "\x1b[";
    if (row > 0 || col > 0) appendNum(row + 1, best);
    if (col > 0) {
        best += ';';
        appendNum(col + 1, best);
    }
    best += 'H';
    if (curCol_ >= 0 && curRow_ >= 0) {
        std::string vertical;
        int dy = row - curRow_;
        if (dy == 1)
            vertical = "\n";
        else if (dy > 1)
            appendMove(dy, 'B', vertical);
        else if (dy < 0)
            appendMove(-dy, 'A', vertical);

        std::string horizontal;
        int dx = col - curCol_;
        if (dx != 0) {
            if (col == 0)
                horizontal = "\r";
            else if (dx == -1)
                horizontal = "\b";
            else if (dx > 0)
                appendMove(dx, 'C', horizontal);
            else {
                appendMove(-dx, 'D', horizontal);
                std::string viaReturn = "\r";
                appendMove(col, 'C', viaReturn);
                if (viaReturn.size() < horizontal.size()) horizontal = viaReturn;
            }
        }
        // On the same row, the cells in between may be cheaper to write again.
        const int w = layout_.cellWidth;
        if (dy == 0 && dx > 0 && (curCol_ - layout_.originX) % w == 0 && fg_ >= 0 && bg_ >= 0) {
            std::string again;
            bool ok = true;
            for (int c = curCol_; c < col && ok; c += w) {
                int x = (c - layout_.originX) / w;
                int y = row - layout_.originY;
                if (x < 0 || x >= shadowCols_ || !known_[y][x]) {
                    ok = false;
                    break;
                }
                Cell s = shadow_[y][x];
                Cell asDrawn{s.ch, static_cast<uint8_t>(bg_ << 4 | fg_)};
                if (!looksSame(s, asDrawn) || !looksSame(s, want.at(x, y)))
                    ok = false;
                else
                    appendGlyph(s.ch, w, again);
                if (again.size() >= horizontal.size()) ok = false;
            }
            if (ok) horizontal = again;
        }
        if (vertical.size() + horizontal.size() < best.size()) best = vertical + horizontal;
    }
    out += best;
    curCol_ = col;
    curRow_ = row;
}

void Renderer::drawCell(const TextScreen& want, int x, int y, std::string& out) {
    const Cell c = want.at(x, y);
    const int col = layout_.originX + x * layout_.cellWidth;
    moveTo(want, col, layout_.originY + y, out);
    setAttr(c.attr, isBlank(c.ch), out);
    std::string glyph;
    appendGlyph(c.ch, layout_.cellWidth, glyph);
    int advance = layout_.cellWidth;
    const bool nextChanges =
        x + 1 < shadowCols_ &&
        (!known_[y][x + 1] || !looksSame(shadow_[y][x + 1], want.at(x + 1, y)));
    if (layout_.cellWidth == 2 && known_[y][x] && !nextChanges) {
        // The second column may already show what it is to show: a blank of the
        // same background, or the same glyph in the same colours. Not when the
        // next cell is drawn straight after: writing it again is then the cheaper move.
        const Cell old = shadow_[y][x];
        std::string was;
        appendGlyph(old.ch, 2, was);
        const size_t half = firstCharLength(glyph);
        const size_t oldHalf = firstCharLength(was);
        const bool sameRight =
            glyph.compare(half, std::string::npos, was, oldHalf, std::string::npos) == 0;
        const bool blankRight = glyph.compare(half, std::string::npos, " ") == 0;
        if (sameRight && (blankRight ? (old.attr & 0x70) == (c.attr & 0x70) : old.attr == c.attr)) {
            glyph.resize(half);
            advance = 1;
        }
    }
    out += glyph;
    shadow_[y][x] = c;
    known_[y][x] = true;
    curCol_ = col + advance;
    // Autowrap is off, but where the cursor rests at the edge differs between terminals.
    if (curCol_ >= layout_.termCols) curCol_ = -1;
}

// drawRun
// Draws the changed cell x and, where the terminal repeats characters, the cells
// after it that look the same up to the last of them that changed, as repeats
// of its glyph when that is shorter. Returns the cell after those drawn.
int Renderer::drawRun(const TextScreen& want, int x, int y, int end, std::string& out) {
    drawCell(want, x, y, out);
    const int w = layout_.cellWidth;
    if (!repeat_ || curCol_ != layout_.originX + (x + 1) * w) return x + 1;
    const Cell c = want.at(x, y);
    std::string glyph;
    appendGlyph(c.ch, w, glyph);
    const std::string one = platform::cp437ToUtf8(c.ch);
    // Only a glyph that fills its cell with one character repeats as a whole.
    if (glyph.size() != one.size() * static_cast<size_t>(w)) return x + 1;
    for (int i = 1; i < w; ++i)
        if (glyph.compare(one.size() * static_cast<size_t>(i), one.size(), one) != 0) return x + 1;
    int last = x;
    for (int n = x + 1; n < end; ++n) {
        const Cell d = want.at(n, y);
        if (d.ch != c.ch || d.attr != c.attr) break;
        if (!known_[y][n] || !looksSame(shadow_[y][n], d)) last = n;
    }
    const int count = (last - x) * w;
    if (count == 0) return x + 1;
    std::string rep = "\x1b[";
    appendNum(count, rep);
    rep += 'b';
    if (rep.size() >= one.size() * static_cast<size_t>(count)) return x + 1;
    out += rep;
    for (int n = x + 1; n <= last; ++n) {
        shadow_[y][n] = c;
        known_[y][n] = true;
    }
    curCol_ = layout_.originX + (last + 1) * w;
    if (curCol_ >= layout_.termCols) curCol_ = -1;
    return last + 1;
}

void Renderer::frame(const TextScreen& want, std::string& out) {
    const int cols = want.cols();
    const int w = layout_.cellWidth;
    const bool fillsWidth = layout_.originX == 0 && cols * w == layout_.termCols;
    const bool fillsAll =
        fillsWidth && layout_.originY == 0 && layout_.termRows == TextScreen::rows;
    repainted_ = !valid_ || shadowCols_ != cols;
    if (repainted_) {
        if (fillsAll) {
            // Cleared in black, the whole terminal already shows the blanks.
            out += "\x1b[0m";
            fg_ = bg_ = -1;
            setAttr(0x07, false, out);
            out += "\x1b[2J";
        } else {
            out += "\x1b[0m\x1b[2J";
            fg_ = bg_ = -1;
        }
        for (int y = 0; y < TextScreen::rows; ++y)
            for (int x = 0; x < TextScreen::maxCols; ++x) {
                shadow_[y][x] = Cell{' ', 0x07};
                known_[y][x] = fillsAll;
            }
        curCol_ = curRow_ = -1;
        cursorShown_ = -1;
        shadowCols_ = cols;
        valid_ = true;
    }
    const int visibleRows = layout_.termRows - layout_.originY < TextScreen::rows
                                ? layout_.termRows - layout_.originY
                                : TextScreen::rows;
    int visibleCols = (layout_.termCols - layout_.originX) / w;
    if (visibleCols > cols) visibleCols = cols;
    for (int y = 0; y < visibleRows; ++y) {
        // A run of blanks of one background to the row's end is one erase, when
        // the row ends at the terminal's edge and enough of the run changed.
        int tail = visibleCols;
        if (fillsWidth && visibleCols == cols) {
            const uint8_t bg = want.at(cols - 1, y).attr & 0x70;
            while (tail > 0 && isBlank(want.at(tail - 1, y).ch) &&
                   (want.at(tail - 1, y).attr & 0x70) == bg)
                --tail;
            int changed = 0;
            for (int x = tail; x < cols; ++x)
                if (!known_[y][x] || !looksSame(shadow_[y][x], want.at(x, y))) ++changed;
            if (changed < 4) tail = visibleCols;
        }
        for (int x = 0; x < tail;) {
            if (!known_[y][x] || !looksSame(shadow_[y][x], want.at(x, y)))
                x = drawRun(want, x, y, tail, out);
            else
                ++x;
        }
        if (tail < visibleCols) {
            moveTo(want, layout_.originX + tail * w, layout_.originY + y, out);
            setAttr(want.at(tail, y).attr, true, out);
            out += "\x1b[K";
            for (int x = tail; x < cols; ++x) {
                shadow_[y][x] = want.at(x, y);
                known_[y][x] = true;
            }
        }
    }
    const bool show = want.cursorShape() != platform::cursorHidden;
    if (show)
        moveTo(want, layout_.originX + want.cursorX() * w, layout_.originY + want.cursorY(), out);
    if (cursorShown_ != static_cast<int>(show)) {
        out += show ? "\x1b[?25h" : "\x1b[?25l";
        cursorShown_ = show;
    }
}

}  // namespace term
