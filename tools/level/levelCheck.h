// What keeps a level file from being a clean, playable level.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace levelTool {

// One problem at a 1-based line and column (a column counts tiles, one byte each).
struct Problem {
    int line;
    int column;
    std::string message;
};

// Every problem of one level file, ordered by line and column; empty for a clean level.
std::vector<Problem> checkLevel(std::string_view bytes);

}  // namespace levelTool
