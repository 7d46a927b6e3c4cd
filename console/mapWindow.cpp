// The palmtop build's map window: redrawn cell by cell from colMap, never shifted.
#include "console/mapWindow.h"

#include "console/console.h"
#include "game/state.h"

namespace {

void redrawWindow() {
    for (int16_t y = win.top; y <= win.bottom; ++y)
        for (int16_t x = 0; x < mapWidth; ++x) putxy(x, y, colMap[y][x]);
}

}  // namespace

// scrollUp
// Two map rows up; the caller keeps win.top above 0.
void scrollUp() {
    win.top -= 2;
    win.bottom -= 2;
    redrawWindow();
}

// scrollDown
// Two map rows down; the caller keeps win.bottom below the last row.
void scrollDown() {
    win.top += 2;
    win.bottom += 2;
    redrawWindow();
}
