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
    // The cells the straight line between the centres passes through, stepping
    // across whichever cell side it meets first; at a corner, up or down first.
    // Each cell touches the one before by a side: Gloz cannot pass a corner.
    std::vector<Cell> cells;
    const int nx = std::abs(bx - ax);
    const int ny = std::abs(by - ay);
    const int sx = ax < bx ? 1 : -1;
    const int sy = ay < by ? 1 : -1;
    int x = ax;
    int y = ay;
    cells.push_back({x, y, code});
    for (int ix = 0, iy = 0; ix < nx || iy < ny;) {
        if ((1 + 2 * ix) * ny < (1 + 2 * iy) * nx) {
            x += sx;
            ++ix;
        } else {
            y += sy;
            ++iy;
        }
        cells.push_back({x, y, code});
    }
    return cells;
}

}  // namespace edit
