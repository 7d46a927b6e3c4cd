// Levels of the window tests.
#pragma once
#include <string>
#include <vector>

namespace xs {

// A room with Gloz on the floor at column 1 of row 18, a wall block at column
// 9 of that row, a diamond at column 20, a ladder at column 30 (rows 12 to 18),
// and the one maker shut in at the top right, so that no roller comes out.
inline const std::vector<std::string> room = {
    "████████████████████████████████████████", "█                                    █¥█",
    "█                                    ███", "█                                      █",
    "█                                      █", "█                                      █",
    "█                                      █", "█                                      █",
    "█                                      █", "█                                      █",
    "█                                      █", "█                                      █",
    "█                             |        █", "█                             |        █",
    "█                             |        █", "█                             |        █",
    "█                             |        █", "█                             |        █",
    "█☺       █          ♦         |        █", "████████████████████████████████████████",
};

}  // namespace xs
