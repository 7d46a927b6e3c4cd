// A PC text screen in memory: cells of character and attribute, the cursor, the
// current attribute, and the console rules of a PC (control codes, wrap, scroll).
// The screen core keeps the one the game writes to (platform/screenMachine.h);
// the sim shows it to tests, the other machines show it to the player.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

class TextScreen {
public:
    static constexpr int maxCols = 80;
    static constexpr int rows = 25;

    TextScreen() { setMode(1); }

    void setMode(int mode);  // 40 or 80 columns; clears with attribute 7
    int mode() const { return mode_; }
    int cols() const { return cols_; }

    void setAttr(uint8_t a) { attr_ = a; }
    uint8_t attr() const { return attr_; }
    void setCursorShape(int shape) { cursorShape_ = shape; }
    int cursorShape() const { return cursorShape_; }

    void gotoxy(int x, int y);             // 1-based
    int cursorX() const { return curX_; }  // 0-based
    int cursorY() const { return curY_; }

    // Returns true when the character was the bell.
    bool putch(uint8_t c);
    void clear();
    void clearToEol();

    const Cell& at(int x, int y) const { return cells_[y][x]; }

    // Each row as UTF-8 (code page 437 glyphs), trailing blanks trimmed, '\n' after each.
    std::string dumpText() const;
    // Each row as two-digit hex attributes, '\n' after each.
    std::string dumpAttrs() const;

private:
    void scrollUp();

    Cell cells_[rows][maxCols];
    int mode_ = 1;
    int cols_ = 40;
    int curX_ = 0;
    int curY_ = 0;
    uint8_t attr_ = 7;
    int cursorShape_ = 2;
};

}  // namespace platform
