// The colour tables: foreground and background of every character code.
#include <cstring>

#include "console/console.h"
#include "game/state.h"

namespace {

struct TileColors {
    uint8_t code;
    uint8_t fore;
    uint8_t back;
};

constexpr TileColors tileColors[] = {
    {tilePlayer, 15, 0},      {tileHeart, 5, 0},   {tileDiamond, 12, 0},   {tileRoller, 14, 0},
    {tileRollerReset, 13, 0}, {tileZapper, 12, 4}, {tileArrowRight, 4, 7}, {tileArrowLeft, 4, 7},
    {tileExit, 9, 1},         {tileSpring, 7, 6},  {tileArrowUp, 4, 7},    {tileArrowDown, 4, 7},
    {tileMoney, 10, 0},       {tileLadder, 1, 0},  {tileRope, 2, 0},       {tileMaker, 4, 0},
    {tileDirt, 7, 6},         {tileDrain, 12, 7},  {tileBlock, 6, 4},      {tileWire, 5, 0},
    {tileButton, 1, 7},
};

}  // namespace

// initColor
// Cyan below code 179, blue from there up, and each tile with a role its own.
void initColor() {
    for (int c = 0; c < 256; ++c) {
        foreColor[c] = c < 179 ? 3 : 1;
        backColor[c] = 0;
    }
    for (const auto& t : tileColors) {
        foreColor[t.code] = t.fore;
        backColor[t.code] = t.back;
    }
}

// initMono
// Light grey on black for every code.
void initMono() {
    std::memset(foreColor, 7, sizeof foreColor);
    std::memset(backColor, 0, sizeof backColor);
}
