// The editor's help pages, drawn with the game's own cell writer.
#include "tools/edit/helpScreen.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "game/state.h"
#include "platform/platform.h"
#include "platform/pointer.h"
#include "tools/edit/editLevel.h"
#include "tools/edit/tileTexts.h"

namespace edit {

namespace {

// Draws the help one 40-column screen at a time and lets keystrokes choose which page comes next.
// runHelp holds the only page number, counted from 0, and has drawPage rebuild the whole screen
// from it on each turn of its loop. The tile pages come first, filled from the palette table, and
// the fixed key list is the last page.
constexpr int cols = 40;
constexpr uint8_t textAttr = 7;
constexpr uint8_t titleAttr = 0x1F;  // white on blue
constexpr int tilesPerPage = 7;      // three rows each
constexpr int keyEsc = 27;

// Drawn from row 3 down, so these 21 lines end at row 23; a 23rd line would land on the footer in
// row 25.
const char* const keyLines[] = {
    "Arrows, Home, End, PgUp, PgDn: move",
    "a tile's key: place it, step on (the",
    "  arrow under the palette); a: on/off",
    "u undo, y redo (a shape: one step)",
    "Enter: mark a block from here; Enter",
    "  again or Esc drops the mark",
    "With a block marked, the pen's tile:",
    "  F fill, O outline, L line corner to",
    "  corner; E clear, M mirror, C copy,",
    "  X cut",
    "P: paste at the cursor, shown first;",
    "  Enter lands it, Esc drops it",
    "Tab: to the next problem",
    "t: test run in the game, ?: solver",
    "Ctrl-S save, Esc or Ctrl-Q quit",
    "F1: this help",
    "Mouse: a click places the pen's tile,",
    "  a drag paints, a right click takes",
    "  the tile under it as the pen; a",
    "  click on the palette picks a tile;",
    "  with a mark, a drag marks a block",
};

// Row 25 stops at column 39, as a character in the bottom right cell would scroll a conio-style
// screen. clreol gives the rest of the row the same background; after 40 characters it is skipped,
// since the cursor has already left the row.
void line(int row, const std::string& text, uint8_t attr) {
    platform::textattr(attr);
    platform::gotoxy(1, row);
    const int width = row == 25 ? cols - 1 : cols;
    int n = 0;
    for (; n < static_cast<int>(text.size()) && n < width; ++n)
        platform::putch(static_cast<uint8_t>(text[static_cast<size_t>(n)]));
    if (n < cols) platform::clreol();
}

// Text from column col on, broken at blanks over rows.
void wrapped(int row, int rows, int col, const std::string& text) {
    size_t pos = 0;
    const size_t width = static_cast<size_t>(cols - col + 1);
    for (int r = 0; r < rows; ++r) {
        std::string part = text.substr(pos, width);
        // Only a part with more text after it is cut back to its last blank, which stays at the
        // row's end so that the next row starts with a word. From column 5 a row holds 36
        // characters; a longer word is split there, and what exceeds the given rows is dropped.
        if (pos + part.size() < text.size()) {
            const size_t blank = part.rfind(' ');
            if (blank != std::string::npos && blank > 0) part.resize(blank + 1);
        }
        pos += part.size();
        platform::textattr(textAttr);
        platform::gotoxy(col, row + r);
        for (char c : part) platform::putch(static_cast<uint8_t>(c));
    }
}

std::string keyName(char key) { return key == ' ' ? "Spc" : std::string(1, key); }

// Rounded up, so a part-filled page counts: 14 tiles give 2 pages, 15 give 3.
int tilePages() { return (numPaletteTiles + tilesPerPage - 1) / tilesPerPage; }
int pages() { return tilePages() + 1; }

void drawPage(int page) {
    platform::setCursorType(platform::cursorHidden);
    platform::textattr(textAttr);
    platform::clrscr();
    char title[80];
    std::snprintf(title, sizeof title, " Gloz IV level editor: help %d of %d", page + 1, pages());
    line(1, title, titleAttr);
    if (page < tilePages()) {
        line(2, "key tile name: what it does in play", textAttr);
        for (int i = 0; i < tilesPerPage; ++i) {
            const int n = page * tilesPerPage + i;
            if (n >= numPaletteTiles) break;
            const TileInfo& t = paletteTiles[n];
            const int row = 3 + i * 3;
            platform::textattr(textAttr);
            platform::gotoxy(1, row);
            for (char c : keyName(t.key)) platform::putch(static_cast<uint8_t>(c));
            // The glyph in its colours, and its name in the same.
            putBlock(4, static_cast<int16_t>(row - 1), t.code);
            platform::putch(' ');
            for (const char* c = t.name; *c; ++c) platform::putch(static_cast<uint8_t>(*c));
            wrapped(row + 1, 2, 5, tilePlayText(t.code));
        }
    } else {
        for (int i = 0; i < static_cast<int>(sizeof keyLines / sizeof keyLines[0]); ++i)
            line(3 + i, keyLines[i], textAttr);
    }
    line(25, page + 1 < pages() ? " Any key: next page, Esc: back" : " Any key: back to the level",
         titleAttr);
}

}  // namespace

void runHelp() {
    for (int page = 0; page < pages();) {
        drawPage(page);
        const int k = platform::getch();
        if (k == 0) {
            // An extended key arrives as 0 and then its code, which must be read here or it would
            // count as a key of its own (73 would be an I).
            const int scan = platform::getch();
            if (scan == platform::clickScan) {
                int col = 0;
                int row = 0;
                // Empties the click queue before the same page is drawn again.
                while (platform::takeClick(col, row)) {
                }
                continue;
            }
            // PgUp and the left arrow go a page back.
            if ((scan == 73 || scan == 75) && page > 0) {
                --page;
                continue;
            }
        }
        if (k == keyEsc) break;
        // On the first page PgUp and the left arrow also end up here and page forward. Stepping
        // past the last page ends the loop.
        ++page;
    }
    platform::textattr(textAttr);
    platform::clrscr();
}

}  // namespace edit
