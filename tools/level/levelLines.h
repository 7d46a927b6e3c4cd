// A level file cut into its lines, the way an author sees them.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "game/state.h"

namespace levelTool {

// The game's map size.
constexpr int levelRows = mapRows;
constexpr int levelColumns = mapCols;

// How a line of a level file ends.
enum class LineEnd { crLf, lfOnly, crOnly, none };

struct LevelLine {
    std::string_view tiles;  // the bytes between the line start and its line end
    LineEnd end;
};

// Cuts a file at every LF; a CR right before an LF (or at the very end) belongs to the
// line end. A file that ends with a line end has no empty line after it.
std::vector<LevelLine> splitLevelLines(std::string_view bytes);

// Codes that DOS text reading keeps from ever being a tile.
inline bool isTileCode(unsigned char c) { return c != 10 && c != 13 && c != 26; }

}  // namespace levelTool
