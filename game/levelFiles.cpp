// The level list, the level files, and what a freshly loaded level holds.
#include <cstring>

#include "console/console.h"
#include "game/dosText.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/platform.h"

namespace {

// Entries of the level list are read this many characters at a time, line end
// included.
constexpr int entryChars = 79;
constexpr const char* extension = ".glz";
// The longest name that leaves room in levelName for the extension and the zero.
constexpr size_t maxEntryName = levelNameSize - 5;

void setText(char* name, const char* text) { std::strcpy(name, text); }

// Reads one entry of at most entryChars characters, line end included; false when
// no character is left.
bool readEntry(DosTextFile& file, char (&entry)[entryChars + 1]) {
    int n = 0;
    while (n < entryChars) {
        int c = file.get();
        if (c == EOF) break;
        entry[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    entry[n] = '\0';
    return n > 0;
}

}  // namespace

// getNextLevelName
// The file name of entry n of the level list, or a marker that no file bears.
uint8_t getNextLevelName(int16_t n, char* name) {
    DosTextFile file;
    if (!file.open("gloz.dat")) {
        setText(name, "[NOT_FOUND]");
        return 0;
    }
    char entry[entryChars + 1] = "";
    if (n < 1) {
        setText(name, "[DONE]");
        return 0;
    }
    for (int16_t i = 1; i <= n; ++i) {
        if (!readEntry(file, entry)) {
            setText(name, "[DONE]");
            return 0;
        }
    }
    size_t len = std::strlen(entry);
    if (len > 0 && entry[len - 1] == '\n') entry[--len] = '\0';
    if (len > maxEntryName) len = maxEntryName;
    std::memcpy(name, entry, len);
    std::strcpy(name + len, extension);
    return 1;
}

// getStr
// One line of a level file into a map row: at most maxLen tiles, a 0 after the
// last, and the rest of an over-long line skipped.
void getStr(uint8_t* row, uint16_t maxLen, DosTextFile& file) {
    uint16_t stored = 0;
    for (;;) {
        if (stored == maxLen) {
            row[stored] = 0;
            int c;
            do c = file.get();
            while (c != EOF && c != '\n');
            return;
        }
        int c = file.get();
        if (c == '\n' || c == EOF) {
            row[stored] = 0;
            return;
        }
        row[stored++] = static_cast<uint8_t>(c);
    }
}

// loadLevel
// Fills the three map arrays from a level file; 0 when it cannot be read.
uint8_t loadLevel(const char* name) {
    DosTextFile file;
    if (!file.open(name)) return 0;
    for (int y = 0; y < mapRows; ++y) getStr(map[y], static_cast<uint16_t>(mapWidth), file);
    file.close();
    if (file.failed) return 0;
    std::memcpy(colMap, map, sizeof map);
    std::memcpy(orgMap, map, sizeof map);
    return 1;
}

// parseLevel
// Finds the start, counts the diamonds and collects the makers; a level without a
// maker ends the program.
uint8_t parseLevel() {
    numDiamonds = 0;
    numMakers = 0;
    for (int y = 0; y < mapRows; ++y) {
        for (int x = 0; x < mapCols; ++x) {
            switch (map[y][x]) {
            case tileStart:
                p.startX = static_cast<uint8_t>(x);
                p.startY = static_cast<uint8_t>(y);
                map[y][x] = tileEmpty;
                if constexpr (build::palmtop) {
                    putxy(static_cast<int16_t>(x), static_cast<int16_t>(y), tilePlayer);
                } else {
                    // Straight to the screen, in the banner's attribute, not in the
                    // player tile's colours.
                    platform::gotoxy(x + 1, y + 1);
                    platform::putch(tilePlayer);
                }
                break;
            case tileDiamond: ++numDiamonds; break;
            case tileMaker:
                // Makers past the table's end keep their tile but bear no rollers.
                if (numMakers < maxMakers) {
                    makerX[numMakers] = static_cast<int16_t>(x);
                    makerY[numMakers] = static_cast<int16_t>(y);
                    ++numMakers;
                }
                break;
            default: break;
            }
        }
    }
    diamondsGot = 0;
    if (numMakers < 1) {
        cleanUp();
        printfxy(0, 20, "Not enough makers!");
        platform::exitProgram(1);
    }
    return 1;
}

// showLevel
// Draws every cell of the map as loaded.
void showLevel() {
    for (int16_t y = 0; y < mapRows; ++y)
        for (int16_t x = 0; x < mapCols; ++x) putCell(x, y, map[y][x]);
    platform::textattr(7);
}
