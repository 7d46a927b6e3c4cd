// The shapes of the editor, as cell lists.
#include "tools/edit/shapes.h"

#include <algorithm>
#include <cstdlib>

namespace edit {

Rect rectOf(int ax, int ay, int bx, int by) {
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

std::vector<Cell> fillCells(const Rect& r, uint8_t code) {
    std::vector<Cell> cells;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) cells.push_back({x, y, code});
    return cells;
}

std::vector<Cell> outlineCells(const Rect& r, uint8_t code) {
    std::vector<Cell> cells;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            if (y == r.y0 || y == r.y1 || x == r.x0 || x == r.x1) cells.push_back({x, y, code});
    return cells;
}

Block copyBlock(const Grid& g, const Rect& r) {
    Block b;
    b.width = r.width();
    b.height = r.height();
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) b.tiles.push_back(g.cell[y][x]);
    return b;
}

std::vector<Cell> pasteCells(const Block& b, int x, int y) {
    std::vector<Cell> cells;
    for (int by = 0; by < b.height; ++by)
        for (int bx = 0; bx < b.width; ++bx) {
            const int cx = x + bx;
            const int cy = y + by;
            if (cx < 0 || cy < 0 || cx >= mapCols || cy >= mapRows) continue;
            cells.push_back({cx, cy, b.at(bx, by)});
        }
    return cells;
}

std::vector<Cell> mirrorCells(const Grid& g, const Rect& r) {
    std::vector<Cell> cells;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) cells.push_back({x, y, g.cell[y][r.x0 + r.x1 - x]});
    return cells;
}

std::vector<Cell> lineCells(int ax, int ay, int bx, int by, uint8_t code) {
    // Bresenham's, one axis at a time, so that each cell touches the one before
    // by a side: Gloz cannot cross a corner, and a ladder must be climbable.
    std::vector<Cell> cells;
    const int dx = std::abs(bx - ax);
    const int dy = -std::abs(by - ay);
    const int sx = ax < bx ? 1 : -1;
    const int sy = ay < by ? 1 : -1;
    int err = dx + dy;
    int x = ax;
    int y = ay;
    cells.push_back({x, y, code});
    while (x != bx || y != by) {
        // The step that keeps the line nearer the true one; never past an end.
        const bool stepX = y == by || (x != bx && std::abs(err + dy) <= std::abs(err + dx));
        if (stepX) {
            err += dy;
            x += sx;
        } else {
            err += dx;
            y += sy;
        }
        cells.push_back({x, y, code});
    }
    return cells;
}

}  // namespace edit
