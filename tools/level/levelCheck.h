// What keeps a level file from being a clean, playable level.
#pragma once
#include <cstddef>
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

// Problems a command reports of one file in full; the rest are only counted, so
// that a file of nothing but bad bytes still gives a report one can read.
inline constexpr size_t maxShownProblems = 100;

// The problems of one file: the first maxShownProblems, and a count of the rest.
struct Problems {
    std::vector<Problem> shown;
    size_t more = 0;

    bool empty() const { return shown.empty(); }
    // True when the next problem is to be shown in full; otherwise counts it.
    bool room() {
        if (shown.size() < maxShownProblems) return true;
        ++more;
        return false;
    }
    void add(int line, int column, std::string message) {
        if (room()) shown.push_back({line, column, std::move(message)});
    }
};

// Every problem of one level file, ordered by line and column; empty for a clean level.
Problems checkLevel(std::string_view bytes);

}  // namespace levelTool
