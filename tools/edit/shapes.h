// Shapes an author draws at once: a marked rectangle filled, outlined, cleared or
// mirrored, a block copied and pasted, a line between two cells. Each gives the
// cells it changes, for History::placeAll to make one step of.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/edit/editLevel.h"

namespace edit {

// The cells between two corners, either way round, both included.
struct Rect {
    int x0, y0, x1, y1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
Rect rectOf(int ax, int ay, int bx, int by);

// Tiles lifted from a grid, row by row.
struct Block {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> tiles;
    bool empty() const { return tiles.empty(); }
    uint8_t at(int x, int y) const { return tiles[static_cast<size_t>(y * width + x)]; }
};

std::vector<Cell> fillCells(const Rect& r, uint8_t code);
std::vector<Cell> outlineCells(const Rect& r, uint8_t code);
Block copyBlock(const Grid& g, const Rect& r);
// The block with its top left corner at x, y; what falls off the map is left out.
std::vector<Cell> pasteCells(const Block& b, int x, int y);
// The rectangle's tiles left to right the other way.
std::vector<Cell> mirrorCells(const Grid& g, const Rect& r);
// The cells of a straight line from a to b, both ends included, with no gap
// where it steps diagonally.
std::vector<Cell> lineCells(int ax, int ay, int bx, int by, uint8_t code);

}  // namespace edit
