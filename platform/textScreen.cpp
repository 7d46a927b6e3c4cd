/*
 * Keeps a PC text screen as a grid of cells and applies console output to it. Characters go in at
 * the cursor with the current attribute, while control codes, wrapping and scrolling keep the
 * cursor inside the grid. The mode sets how many columns are in use, which bounds the cursor, the
 * wrap and the dumps.
 */
#include "platform/textScreen.h"

#include "platform/cp437.h"

#include <cstdio>

namespace platform {

void TextScreen::setMode(int mode) {
    mode_ = mode;
    cols_ = (mode == 3 || mode == 2) ? 80 : 40;
    attr_ = 7;
    // Comes last: it blanks with the new attr_ and homes the cursor, which could otherwise stay
    // beyond the 40 columns.
    clear();
}

void TextScreen::gotoxy(int x, int y) {
    if (x < 1 || x > cols_ || y < 1 || y > rows) return;
    curX_ = x - 1;
    curY_ = y - 1;
}

void TextScreen::scrollUp() {
    for (int y = 1; y < rows; ++y)
        for (int x = 0; x < cols_; ++x) cells_[y - 1][x] = cells_[y][x];
    for (int x = 0; x < cols_; ++x) cells_[rows - 1][x] = Cell{' ', attr_};
}

bool TextScreen::putch(uint8_t c) {
    switch (c) {
    case 7: return true;
    case 8:
        if (curX_ > 0) --curX_;
        return false;
    case 10:
        // Line feed keeps the column.
        if (++curY_ == rows) {
            scrollUp();
            curY_ = rows - 1;
        }
        return false;
    case 13: curX_ = 0; return false;
    default: break;
    }
    cells_[curY_][curX_] = Cell{c, attr_};
    // Wraps at once, not at the next character: a write at 0-based column 39 of 40 in row 24
    // scrolls and leaves the cursor at column 0.
    if (++curX_ == cols_) {
        curX_ = 0;
        if (++curY_ == rows) {
            scrollUp();
            curY_ = rows - 1;
        }
    }
    return false;
}

void TextScreen::clear() {
    for (auto& row : cells_)
        for (auto& cell : row) cell = Cell{' ', attr_};
    curX_ = 0;
    curY_ = 0;
}

void TextScreen::clearToEol() {
    for (int x = curX_; x < cols_; ++x) cells_[curY_][x] = Cell{' ', attr_};
}

std::string TextScreen::dumpText() const {
    std::string out;
    for (int y = 0; y < rows; ++y) {
        std::string line;
        for (int x = 0; x < cols_; ++x) line += cp437ToUtf8(cells_[y][x].ch);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

std::string TextScreen::dumpAttrs() const {
    std::string out;
    char hex[3];
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols_; ++x) {
            std::snprintf(hex, sizeof hex, "%02X", cells_[y][x].attr);
            out += hex;
        }
        out += '\n';
    }
    return out;
}

}  // namespace platform
