// The status line and the score panel: where each field stands, in which format
// and attribute, per build.
#include "console/statusPanel.h"

#include <cstring>

#include "console/console.h"
#include "game/state.h"
#include "platform/platform.h"

namespace {

// The level name as the panel shows it: up to its first ".", in upper case.
void shownLevelName(char (&out)[levelNameSize]) {
    size_t n = 0;
    while (n < levelNameSize - 1 && levelName[n] != '\0' && levelName[n] != '.') {
        char c = levelName[n];
        out[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        ++n;
    }
    out[n] = '\0';
}

// Writes the name centred in a field of the given width from column x0; a name
// wider than its field is cut to it.
void putNameInField(const char* name, int x0, int width, int16_t row) {
    int n = static_cast<int>(std::strlen(name));
    int col = n >= width ? 0 : (width - n) / 2;
    platform::gotoxy(x0 + col + 1, row + 1);
    for (int i = 0; i < n && i < width; ++i) platform::putch(static_cast<uint8_t>(name[i]));
}

void repeatChar(uint8_t c, int fromX, int toX, int16_t row) {
    platform::gotoxy(fromX + 1, row + 1);
    for (int x = fromX; x <= toX; ++x) platform::putch(c);
}

// Where the single fields stand, and in which attribute.
constexpr int16_t scoreX = build::palmtop ? 16 : 9;
constexpr int16_t livesX = build::palmtop ? 29 : 35;
constexpr int16_t fieldsRow = build::palmtop ? build::panelRow : build::panelRow + 1;
constexpr uint8_t fieldAttr = build::palmtop ? 7 : 2;
constexpr int16_t diamondsLeftX = 35;

}  // namespace

// showStatus
// A message centred on the status line, in the caller's attribute.
void showStatus(const char* message) {
    platform::gotoxy(1, build::statusRow + 1);
    platform::clreol();
    size_t n = std::strlen(message);
    int col = n >= 40 ? 0 : static_cast<int>((40 - n) / 2);
    platform::gotoxy(col + 1, build::statusRow + 1);
    putClipped(message);
}

void showScoreField() {
    platform::textattr(fieldAttr);
    printfxy(scoreX, fieldsRow, "%05d", p.score);
}

void showLivesField() {
    platform::textattr(fieldAttr);
    printfxy(livesX, fieldsRow, "%02d", p.lives);
}

// Palmtop only: the desktop build shows a gauge instead.
void showDiamondsLeftField() {
    if constexpr (build::palmtop) {
        platform::textattr(7);
        printfxy(diamondsLeftX, fieldsRow, "%04d", static_cast<int16_t>(numDiamonds - diamondsGot));
    }
}

// showInfo
// The whole score panel from the current values.
void showInfo() {
    char name[levelNameSize];
    shownLevelName(name);
    const int16_t row = build::panelRow;
    if constexpr (build::palmtop) {
        platform::textattr(7);
        repeatChar(196, 1, 8, row);
        putNameInField(name, 0, 10, row);
        printfxy(10, row, "Score:");
        showScoreField();
        printfxy(23, row, "Lives:");
        showLivesField();
        printfxy(33, row, "%c:", tileDiamond);
        showDiamondsLeftField();
    } else {
        platform::textattr(1);
        repeatChar(196, 0, 39, row);
        platform::textattr(3);
        putNameInField(name, 0, 40, row);
        platform::textattr(7);
        printfxy(2, row + 1, "Score:");
        showScoreField();
        platform::textattr(7);
        printfxy(28, row + 1, "Lives:");
        showLivesField();
        platform::textattr(14);
        printfxy(0, row + 2, "E");
        printfxy(39, row + 2, "F");
        platform::textattr(5);
        repeatChar(249, 1, 38, row + 2);
    }
}

// showDiamonds
// Desktop: fills the gauge between E and F as far as the diamonds taken reach.
void showDiamonds() {
    if (numDiamonds <= 0) return;
    platform::textattr(4);
    int16_t q = static_cast<int16_t>((39 * diamondsGot) / numDiamonds);
    for (int16_t i = 1; i < q && i < 39; ++i) {
        platform::gotoxy(i + 1, build::panelRow + 3);
        platform::putch(254);
    }
}
