// The level checker: layout, start tile, makers and closed edges.
#include "tools/level/levelCheck.h"

#include <algorithm>
#include <cstdint>

#include "game/state.h"
#include "tools/level/levelLines.h"

namespace levelTool {

namespace {

// A tile's name for messages.
std::string tileName(uint8_t c) {
    const char* name = nullptr;
    switch (c) {
    case tileStart: name = "start tile"; break;
    case tileHeart: name = "heart"; break;
    case tileDiamond: name = "diamond"; break;
    case tileArrowRight: name = "arrow right"; break;
    case tileArrowLeft: name = "arrow left"; break;
    case tileArrowUp: name = "arrow up"; break;
    case tileArrowDown: name = "arrow down"; break;
    case tileEmpty: name = "empty tile"; break;
    case tileMoney: name = "money"; break;
    case tileLadder: name = "ladder"; break;
    case tileRope: name = "rope"; break;
    case tileMaker: name = "maker"; break;
    case tileDirt: name = "dirt"; break;
    case tileWire: name = "wire"; break;
    default: name = "tile"; break;
    }
    return std::string(name) + " (code " + std::to_string(c) + ")";
}

// Cells Gloz can stand or hang in: the start, what he collects (it turns empty under
// him), empty, ladder and rope. Arrows carry him, so no key acts there.
bool glozCanStand(uint8_t c) {
    return c == tileStart || c == tileHeart || c == tileDiamond || c == tileMoney ||
           c == tileEmpty || c == tileLadder || c == tileRope;
}

// Cells rollers enter: empty, rope and maker (a roller is born in a maker).
bool rollerCanEnter(uint8_t c) { return c == tileEmpty || c == tileRope || c == tileMaker; }

// A cell from which Gloz may come straight down into the cell below: standing, hanging,
// carried by an arrow down, or in dirt and wire that have turned empty themselves.
bool glozCanComeDownFrom(uint8_t c) {
    return glozCanStand(c) || c == tileArrowDown || c == tileDirt || c == tileWire;
}

// A cell in which Gloz stands on the cell below, so a wire there breaks. On a rope he
// hangs and on an arrow he is carried: neither breaks the wire under him.
bool glozStandsOnBelow(uint8_t c) {
    return (glozCanStand(c) && c != tileRope) || c == tileDirt || c == tileWire;
}

// Dirt and wire turn empty when Gloz digs or breaks them from the cell above; above
// is 0 when there is no such cell.
bool opensFromAbove(uint8_t c, int above) {
    if (above < 0) return false;
    if (c == tileDirt) return glozCanComeDownFrom(static_cast<uint8_t>(above));
    if (c == tileWire) return glozStandsOnBelow(static_cast<uint8_t>(above));
    return false;
}

// Row 0: only Gloz moves up, by a key, a jump or an arrow up.
bool openUpward(uint8_t c) { return glozCanStand(c) || c == tileArrowUp; }

// Row 19: Gloz falls, steps down or is carried down; rollers fall and drop.
bool openDownward(uint8_t c, int above) {
    return glozCanStand(c) || c == tileArrowDown || rollerCanEnter(c) || opensFromAbove(c, above);
}

// Column 0: Gloz steps, jumps or is carried left; rollers roll left.
bool openLeftward(uint8_t c, int above) {
    return glozCanStand(c) || c == tileArrowLeft || rollerCanEnter(c) || opensFromAbove(c, above);
}

// How an opening edge cell turns into a way out, for the message.
std::string openingCell(uint8_t c) {
    if (c == tileDirt) return "this dirt, once Gloz digs it from above";
    if (c == tileWire) return "this wire, once it breaks under Gloz";
    return "this " + tileName(c);
}

// "1 tile", "39 tiles".
std::string tileCount(int n) { return std::to_string(n) + (n == 1 ? " tile" : " tiles"); }

std::string position(int line, int column) {
    return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

// Checks the level as its author wrote it: 20 lines of 40 tiles, each ended by CR LF and
// nothing after them, one start tile, 1 to 32 makers, and no way out of the map.
Problems checkLevel(std::string_view bytes) {
    std::vector<Problem> problems;
    auto report = [&](int line, int column, std::string message) {
        problems.push_back({line, column, std::move(message)});
    };
    // Bad tiles can be as many as the file has bytes: past the number shown they
    // are only counted, as they come after every one shown.
    size_t tileReports = 0;
    size_t tilesUncounted = 0;

    std::vector<LevelLine> lines = splitLevelLines(bytes);
    int numLines = static_cast<int>(lines.size());
    if (numLines > levelRows) {
        report(levelRows + 1, 1,
               "text after line 20: a level has 20 lines, and the game ignores the rest");
    } else if (numLines < levelRows) {
        report(numLines + 1, 1,
               "the level ends after " + std::to_string(numLines) + " lines; it needs 20");
    }

    int rows = std::min(numLines, levelRows);
    for (int y = 0; y < rows; ++y) {
        const LevelLine& l = lines[y];
        int length = static_cast<int>(l.tiles.size());
        for (int x = 0; x < length; ++x) {
            unsigned char c = static_cast<unsigned char>(l.tiles[x]);
            if ((c == 13 || c == 26) && ++tileReports > maxShownProblems) {
                ++tilesUncounted;
            } else if (c == 13) {
                report(y + 1, x + 1,
                       "code 13 (CR) cannot be a tile: the game drops it and the rest of the line "
                       "moves left");
            } else if (c == 26) {
                report(y + 1, x + 1,
                       "code 26 (Ctrl-Z) cannot be a tile: the game stops reading the level here");
            }
        }
        if (length > levelColumns) {
            report(y + 1, levelColumns + 1,
                   "line has " + tileCount(length) +
                       "; a level line has 40, and the game drops the rest");
        } else if (length < levelColumns) {
            report(y + 1, length + 1, "line has " + tileCount(length) + "; a level line has 40");
        }
        switch (l.end) {
        case LineEnd::crLf: break;
        case LineEnd::lfOnly:
            report(y + 1, length + 1, "line ends in LF alone; level lines end in CR LF");
            break;
        case LineEnd::crOnly:
            report(y + 1, length + 1, "line ends in CR without LF; level lines end in CR LF");
            break;
        case LineEnd::none:
            report(y + 1, length + 1, "line has no line end; level lines end in CR LF");
            break;
        }
    }

    // The cells the game reads: lines 1 to 20, columns 1 to 40.
    auto cell = [&](int x, int y) -> int {
        if (y < 0 || y >= rows || x >= static_cast<int>(lines[y].tiles.size())) return -1;
        return static_cast<unsigned char>(lines[y].tiles[x]);
    };

    int numStarts = 0;
    int firstStartLine = 0;
    int firstStartColumn = 0;
    int makersSeen = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < levelColumns; ++x) {
            int c = cell(x, y);
            if (c == tileStart) {
                if (++numStarts == 1) {
                    firstStartLine = y + 1;
                    firstStartColumn = x + 1;
                } else {
                    report(y + 1, x + 1,
                           "another start tile (code 1); the first is at " +
                               position(firstStartLine, firstStartColumn) +
                               ", and a level has exactly one");
                }
            } else if (c == tileMaker) {
                if (++makersSeen > maxMakers) {
                    report(y + 1, x + 1,
                           "maker " + std::to_string(makersSeen) +
                               " (code 157); a level has at most 32");
                }
            }
        }
    }
    if (numStarts == 0) report(1, 1, "no start tile (code 1); a level has exactly one");
    if (makersSeen == 0) report(1, 1, "no maker (code 157); a level has 1 to 32");

    for (int x = 0; x < levelColumns; ++x) {
        int c = cell(x, 0);
        if (c >= 0 && openUpward(static_cast<uint8_t>(c))) {
            report(1, x + 1,
                   "open top edge: Gloz could leave the map upward from " +
                       openingCell(static_cast<uint8_t>(c)));
        }
    }
    if (rows == levelRows) {
        int y = levelRows - 1;
        for (int x = 0; x < levelColumns; ++x) {
            int c = cell(x, y);
            if (c >= 0 && openDownward(static_cast<uint8_t>(c), cell(x, y - 1))) {
                report(y + 1, x + 1,
                       "open bottom edge: a mover could leave the map downward from " +
                           openingCell(static_cast<uint8_t>(c)));
            }
        }
    }
    for (int y = 0; y < rows; ++y) {
        int c = cell(0, y);
        if (c >= 0 && openLeftward(static_cast<uint8_t>(c), cell(0, y - 1))) {
            report(y + 1, 1,
                   "open left edge: a mover could leave the map leftward from " +
                       openingCell(static_cast<uint8_t>(c)));
        }
    }

    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    Problems result;
    for (auto& p : problems) result.add(p.line, p.column, std::move(p.message));
    result.more += tilesUncounted;
    return result;
}

}  // namespace levelTool
