// Level fixtures for the tool's tests, drawn with a legend of plain letters so that
// they do not lean on the tool's own glyph tables.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixtures {

// Legend: # block 178, . empty 32, S start 1, M maker 157, H ladder 124, D diamond 4,
// X exit 21, ~ rope 126.
inline std::string tiles(const std::string& legend) {
    std::string out;
    for (char ch : legend) {
        switch (ch) {
        case '#': out += '\xB2'; break;
        case '.': out += ' '; break;
        case 'S': out += '\x01'; break;
        case 'M': out += '\x9D'; break;
        case 'H': out += '|'; break;
        case 'D': out += '\x04'; break;
        case 'X': out += '\x15'; break;
        case '~': out += '~'; break;
        default: ADD_FAILURE() << "no legend for " << ch; break;
        }
    }
    return out;
}

// A clean level: walls on the top, bottom and left, the right side open (the row end
// closes it), one start at line 19 column 3, one maker at line 2 column 6.
inline std::vector<std::string> cleanRows() {
    const char* legend[20] = {
        "########################################",  // 1
        "#....M..................................",  // 2
        "#.......................................",  // 3
        "#.......................................",  // 4
        "#.......................................",  // 5
        "######H####################.............",  // 6
        "#.....H.................................",  // 7
        "#.....H.................................",  // 8
        "#.....H....~~~~~~~~~....................",  // 9
        "#.....H.................................",  // 10
        "#.....H.................................",  // 11
        "#.....H..............D..................",  // 12
        "#########################H##############",  // 13
        "#........................H..............",  // 14
        "#........................H..............",  // 15
        "#........................H..............",  // 16
        "#........................H..............",  // 17
        "#........................H..............",  // 18
        "#.S.....D................H...........X..",  // 19
        "########################################",  // 20
    };
    std::vector<std::string> rows;
    for (const char* r : legend) rows.push_back(tiles(r));
    return rows;
}

// Sets the tile at a 1-based line and column.
inline void setTile(std::vector<std::string>& rows, int line, int column, unsigned char code) {
    rows.at(line - 1).at(column - 1) = static_cast<char>(code);
}

// The rows as a level file, each line ended by CR LF.
inline std::string levelFile(const std::vector<std::string>& rows) {
    std::string bytes;
    for (const auto& r : rows) bytes += r + "\r\n";
    return bytes;
}

}  // namespace fixtures
