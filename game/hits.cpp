// What a hit costs, and the button's wires.
#include <cstring>

#include "console/console.h"
#include "console/statusPanel.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/platform.h"

namespace {

// Puts one tile of the level as loaded back on screen and into both maps.
void restoreCell(int16_t x, int16_t y, uint8_t c) {
    putCell(x, y, c);
    map[y][x] = c;
    colMap[y][x] = c;
}

}  // namespace

// playerHit
// Shows why Gloz was hit, pauses, and then takes a life and sets the level's
// moving parts back, or ends the game when no life is left.
void playerHit(const char* message) {
    platform::textattr(build::hitAttr);
    showStatus(message);
    platform::delay(2500);

    if (p.lives == 0) {
        platform::textattr(build::hitAttr);
        showStatus("GAME OVER");
        p.dead = 1;
        erasePlayer();
    } else {
        platform::textattr(build::bannerAttr);
        showStatus(build::bannerLine);
        --p.lives;
        showLivesField();
        for (int16_t i = 0; i < numRollers; ++i) resetRoller(i);
        resetPlayer();
        for (int16_t y = 0; y < mapHeight; ++y) {
            for (int16_t x = 0; x < mapWidth; ++x) {
                const uint8_t c = orgMap[y][x];
                if (c == tileDirt || c == tileWire) restoreCell(x, y, c);
            }
        }
    }

    // Presses and holds gathered during the pause must not fire a move.
    std::memset(keyPressed, 0, sizeof keyPressed);
    std::memset(keyCount, 0, sizeof keyCount);
}

// resetWires
// The button: every wire of the level back, broken or not.
void resetWires() {
    for (int16_t y = 0; y < mapHeight; ++y) {
        for (int16_t x = 0; x < mapWidth; ++x) {
            if (orgMap[y][x] == tileWire) restoreCell(x, y, tileWire);
        }
    }
}
