// The terminal's screen: shadow, diff and the bytes of each change.
#include "platform/term/renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/screenMachine.h"

namespace term {

using platform::Cell;
using platform::TextScreen;

namespace {

// ANSI numbers red as 1 and blue as 4, the PC the other way round.
constexpr int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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

int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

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
uint32_t vgaRgb(int pcColor) { return screenMachine::vgaPalette[pcColor & 15]; }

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
// The SGR for a drawn attribute (its top four bits the background, bright ones
// too), only the colours that differ from those in force; a blank needs its
// background alone.
void Renderer::setAttr(uint8_t attr, bool blank, std::string& out) {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x0F;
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

// movement
// The shortest way for the cursor to a terminal cell: absolute, relative, a
// carriage return or line feed, or writing again the cells in between.
std::string Renderer::movement(int col, int row) const {
    if (curCol_ == col && curRow_ == row) return "";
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
                const Cell s = shadow_[y][x];
                const bool inForce = s.ch == ' ' ? s.attr >> 4 == bg_ : s.attr == (bg_ << 4 | fg_);
                if (!inForce || !(s == at(x, y)))
                    ok = false;
                else
                    appendGlyph(s.ch, w, again);
                if (again.size() >= horizontal.size()) ok = false;
            }
            if (ok) horizontal = again;
        }
        if (vertical.size() + horizontal.size() < best.size()) best = vertical + horizontal;
    }
    return best;
}

void Renderer::moveTo(int col, int row, std::string& out) {
    out += movement(col, row);
    curCol_ = col;
    curRow_ = row;
}

void Renderer::drawCell(int x, int y, std::string& out) {
    const Cell c = at(x, y);
    const int col = layout_.originX + x * layout_.cellWidth;
    moveTo(col, layout_.originY + y, out);
    setAttr(c.attr, c.ch == ' ', out);
    std::string glyph;
    appendGlyph(c.ch, layout_.cellWidth, glyph);
    int advance = layout_.cellWidth;
    const bool nextChanges =
        x + 1 < shadowCols_ && (!known_[y][x + 1] || !(shadow_[y][x + 1] == at(x + 1, y)));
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
        if (sameRight && (blankRight ? (old.attr & 0xF0) == (c.attr & 0xF0) : old.attr == c.attr)) {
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
// of its glyph when that is shorter; a run of blanks may be one erase instead.
// Returns the cell after those drawn.
int Renderer::drawRun(int x, int y, int end, std::string& out) {
    const Cell c = at(x, y);
    const int w = layout_.cellWidth;
    int last = x;
    for (int n = x + 1; n < end; ++n) {
        const Cell d = at(n, y);
        if (!(d == c)) break;
        if (!known_[y][n] || !(shadow_[y][n] == d)) last = n;
    }
    const int count = (last - x + 1) * w;
    if (c.ch == ' ' && erase_ && count > 1 && (colouredErase_ || c.attr >> 4 == 0)) {
        // An erase leaves the cursor where it was: dearer than the blanks
        // themselves, or their repeat, when the next cell is to be drawn at once.
        const bool nextDrawn =
            last + 1 < end && (!known_[y][last + 1] || !(shadow_[y][last + 1] == at(last + 1, y)));
        const int erase = (3 + digits(count)) * (nextDrawn ? 2 : 1);
        const int write = repeat_ ? std::min(count, 4 + digits(count - 1)) : count;
        if (erase < write) {
            moveTo(layout_.originX + x * w, layout_.originY + y, out);
            setAttr(c.attr, true, out);
            appendMove(count, 'X', out);
            for (int n = x; n <= last; ++n) {
                shadow_[y][n] = c;
                known_[y][n] = true;
            }
            return last + 1;
        }
    }
    drawCell(x, y, out);
    if (!repeat_ || curCol_ != layout_.originX + (x + 1) * w || last == x) return x + 1;
    std::string glyph;
    appendGlyph(c.ch, w, glyph);
    const std::string one = platform::cp437ToUtf8(c.ch);
    // Only a glyph that fills its cell with one character repeats as a whole.
    if (glyph.size() != one.size() * static_cast<size_t>(w)) return x + 1;
    for (int i = 1; i < w; ++i)
        if (glyph.compare(one.size() * static_cast<size_t>(i), one.size(), one) != 0) return x + 1;
    const int repeats = (last - x) * w;
    std::string rep = "\x1b[";
    appendNum(repeats, rep);
    rep += 'b';
    if (rep.size() >= one.size() * static_cast<size_t>(repeats)) return x + 1;
    out += rep;
    for (int n = x + 1; n <= last; ++n) {
        shadow_[y][n] = c;
        known_[y][n] = true;
    }
    curCol_ = layout_.originX + (last + 1) * w;
    if (curCol_ >= layout_.termCols) curCol_ = -1;
    return last + 1;
}

// drawnAs
// The cell as it is drawn: a blank as a space, its foreground unseen; a full
// block as a space on its colour, where the terminal has that background, which
// costs fewer bytes and leaves no seams between rows; the PC's blink bit is
// never drawn, so the attribute's top bit is that of a bright background.
Cell Renderer::drawnAs(Cell c) const {
    if (isBlank(c.ch)) return Cell{' ', static_cast<uint8_t>(c.attr & 0x70)};
    if (c.ch == 0xDB && blocksAsSpaces_ && ((c.attr & 8) == 0 || brightBackgrounds_))
        return Cell{' ', static_cast<uint8_t>((c.attr & 0x0F) << 4)};
    return Cell{c.ch, static_cast<uint8_t>(c.attr & 0x7F)};
}

bool Renderer::changedAt(int x, int y) const {
    return !known_[y][x] || !(shadow_[y][x] == at(x, y));
}

// costOf
// About what drawing at spot would cost next: the move there and the colours.
int Renderer::costOf(Spot spot, int tail) const {
    const Cell c = at(spot.x, spot.y);
    if (spot.x < tail && !changedAt(spot.x, spot.y)) return 0;  // drawn by now
    int cost = static_cast<int>(
        movement(layout_.originX + spot.x * layout_.cellWidth, layout_.originY + spot.y).size());
    const bool blank = c.ch == ' ' || spot.x >= tail;
    const int colours = (c.attr >> 4 != bg_) + (!blank && (c.attr & 15) != fg_);
    if (colours > 0) cost += 2 + 3 * colours;
    return cost;
}

// drawSpot
// Draws what a spot asks: the cells from x on, or the erase of the row's end.
void Renderer::drawSpot(Spot spot, int tail, std::string& out) {
    const int x = spot.x;
    const int y = spot.y;
    if (x < tail) {
        if (changedAt(x, y)) drawRun(x, y, tail, out);
        return;
    }
    moveTo(layout_.originX + x * layout_.cellWidth, layout_.originY + y, out);
    setAttr(at(x, y).attr, true, out);
    out += "\x1b[K";
    for (int n = x; n < shadowCols_; ++n) {
        shadow_[y][n] = at(n, y);
        known_[y][n] = true;
    }
}

void Renderer::drawRows(int visibleRows, int visibleCols, const int* tails, std::string& out) {
    for (int y = 0; y < visibleRows; ++y) {
        for (int x = 0; x < tails[y];) {
            if (changedAt(x, y))
                x = drawRun(x, y, tails[y], out);
            else
                ++x;
        }
        if (tails[y] < visibleCols) drawSpot(Spot{tails[y], y}, tails[y], out);
    }
}

void Renderer::save(Drawn& d) const {
    std::memcpy(d.shadow, shadow_, sizeof shadow_);
    std::memcpy(d.known, known_, sizeof known_);
    d.curCol = curCol_;
    d.curRow = curRow_;
    d.fg = fg_;
    d.bg = bg_;
}

void Renderer::restore(const Drawn& d) {
    std::memcpy(shadow_, d.shadow, sizeof shadow_);
    std::memcpy(known_, d.known, sizeof known_);
    curCol_ = d.curCol;
    curRow_ = d.curRow;
    fg_ = d.fg;
    bg_ = d.bg;
}

void Renderer::frame(const TextScreen& want, std::string& out) {
    const int cols = want.cols();
    const int w = layout_.cellWidth;
    for (int y = 0; y < TextScreen::rows; ++y)
        for (int x = 0; x < cols; ++x) view_[y][x] = drawnAs(want.at(x, y));
    const bool fillsWidth = layout_.originX == 0 && cols * w == layout_.termCols;
    const bool fillsAll =
        fillsWidth && layout_.originY == 0 && layout_.termRows == TextScreen::rows;
    repainted_ = !valid_ || shadowCols_ != cols;
    if (repainted_) {
        uint8_t clearAttr = 0x07;
        if (fillsAll) {
            // Cleared in the background most blanks have, the whole terminal
            // already shows them.
            int blanks[16] = {};
            for (int y = 0; y < TextScreen::rows; ++y)
                for (int x = 0; x < cols; ++x)
                    if (view_[y][x].ch == ' ') ++blanks[view_[y][x].attr >> 4];
            int bg = 0;
            for (int b = 1; b < 16 && colouredErase_; ++b)
                if (blanks[b] > blanks[bg]) bg = b;
            clearAttr = static_cast<uint8_t>(bg << 4 | 0x07);
            out += "\x1b[0m";
            fg_ = bg_ = -1;
            setAttr(clearAttr, false, out);
            out += "\x1b[2J";
        } else {
            out += "\x1b[0m\x1b[2J";
            fg_ = bg_ = -1;
        }
        for (int y = 0; y < TextScreen::rows; ++y)
            for (int x = 0; x < TextScreen::maxCols; ++x) {
                shadow_[y][x] = Cell{' ', static_cast<uint8_t>(clearAttr & 0xF0)};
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
    // What is to be drawn: each changed cell, and each row's erased end.
    int tails[TextScreen::rows];
    int pending = 0;
    for (int y = 0; y < visibleRows; ++y) {
        // A run of blanks of one background to the row's end is one erase, when
        // the row ends at the terminal's edge and enough of the run changed.
        int tail = visibleCols;
        if (fillsWidth && visibleCols == cols) {
            const Cell end = at(cols - 1, y);
            while (tail > 0 && end.ch == ' ' && (colouredErase_ || end.attr >> 4 == 0) &&
                   at(tail - 1, y) == end)
                --tail;
            int changed = 0;
            for (int x = tail; x < cols; ++x)
                if (changedAt(x, y)) ++changed;
            if (changed < 4) tail = visibleCols;
        }
        tails[y] = tail;
        for (int x = 0; x < tail; ++x)
            if (changedAt(x, y) && pending < maxPending) todo_[pending++] = Spot{x, y};
        if (tail < visibleCols && pending < maxPending) todo_[pending++] = Spot{tail, y};
    }
    // A few changes go in whichever order costs less: each the cheapest to reach
    // from the one before in moves and colours, or row by row; many row by row.
    if (pending == maxPending || pending > maxOrdered) {
        drawRows(visibleRows, visibleCols, tails, out);
    } else {
        const size_t start = out.size();
        save(before_);
        drawRows(visibleRows, visibleCols, tails, out);
        save(after_);
        std::string rows = out.substr(start);
        out.resize(start);
        restore(before_);
        for (int i = 0; i < pending; ++i) {
            int best = i;
            int bestCost = 1 << 30;
            for (int j = i; j < pending && bestCost > 0; ++j) {
                const int cost = costOf(todo_[j], tails[todo_[j].y]);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = j;
                }
            }
            std::swap(todo_[i], todo_[best]);
            drawSpot(todo_[i], tails[todo_[i].y], out);
        }
        if (out.size() - start > rows.size()) {
            out.resize(start);
            out += rows;
            restore(after_);
        }
    }
    const bool show = want.cursorShape() != platform::cursorHidden;
    if (show) moveTo(layout_.originX + want.cursorX() * w, layout_.originY + want.cursorY(), out);
    if (cursorShown_ != static_cast<int>(show)) {
        out += show ? "\x1b[?25h" : "\x1b[?25l";
        cursorShown_ = show;
    }
}

}  // namespace term
