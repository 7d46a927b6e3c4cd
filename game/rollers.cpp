// The rollers: placement at makers and one turn of movement.
#include "console/console.h"
#include "game/game.h"
#include "game/state.h"

namespace {

// Only cells inside the map are ever written; every other cell stays solid.
void setColMap(int16_t x, int16_t y, uint8_t c) {
    if (insideMap(x, y)) colMap[y][x] = c;
}

// placeRoller
// Puts a roller, waiting, at a maker chosen at random: the maker is drawn first,
// then the wait, so that the draws follow one another roller after roller.
void placeRoller(Roller& r) {
    // parseLevel refuses a level without a maker; the clamp only keeps a stray
    // call from dividing by zero or reading past the maker table.
    int16_t makers = numMakers;
    if (makers < 1) makers = 1;
    if (makers > maxMakers) makers = maxMakers;
    const uint16_t k = fastRand(static_cast<uint16_t>(makers));
    r.x = r.oldX = makerX[k];
    r.y = r.oldY = makerY[k];
    r.dx = 0;
    r.dy = 1;
    r.under = cellAt(map, r.x, r.y);
    r.wait = static_cast<int16_t>(fastRand(10) + 1);
}

bool takenAway(uint8_t c) { return c == tileZapper || c == tileDrain; }

}  // namespace

// initRollers
// Places every roller at the start of a level; none shows until its last waits.
void initRollers() {
    for (int16_t i = 0; i < numRollers; ++i) placeRoller(roller[i]);
}

// resetRoller
// Takes roller i off its cell and places it again at a maker.
void resetRoller(int16_t i) {
    if (i < 0 || i >= numRollers) return;
    Roller& r = roller[i];
    const uint8_t under = static_cast<uint8_t>(r.under);
    setColMap(r.oldX, r.oldY, under);
    putCell(r.oldX, r.oldY, under);
    placeRoller(r);
}

// updateRoller
// One turn of roller i: wait, fall, roll or turn back, then redraw if it moved.
void updateRoller(int16_t i) {
    if (i < 0 || i >= numRollers) return;
    Roller& r = roller[i];

    if (r.wait > 0) {
        // Shown on its last waiting turns, but still not in colMap.
        if (r.wait < 3) {
            if constexpr (build::palmtop)
                putxy(r.x, r.y, tileRoller);
            else
                putBlockColorAlias(r.x, r.y, tileRoller, tileRoller);
        }
        --r.wait;
        return;
    }

    bool fell = false;
    const uint8_t below = cellAt(colMap, r.x, r.y + 1);
    if (below == tileEmpty) {
        ++r.y;
        r.dy = 1;
        fell = true;
    } else if (below == build::playerMarker) {
        playerHit("Roller got Gloz!");
        return;
    } else if (takenAway(below)) {
        resetRoller(i);
        return;
    }

    if (!fell) {
        r.x = static_cast<int16_t>(r.x + r.dx);
        r.y = static_cast<int16_t>(r.y + r.dy);
        const uint8_t target = cellAt(colMap, r.x, r.y);
        if (target == build::playerMarker) {
            // x and y stay on Gloz's cell; the roller is still drawn where it was.
            playerHit("Roller got Gloz!");
            return;
        }
        if (takenAway(target)) {
            resetRoller(i);
            return;
        }
        if (target != tileEmpty && target != tileRope && target != tileMaker) {
            r.x = r.oldX;
            r.y = r.oldY;
            r.dy = 0;
            if (r.dx != 0)
                r.dx = static_cast<int16_t>(-r.dx);
            else
                r.dx = fastRand(2) == 1 ? 1 : -1;
        }
        // On a rope a roller may drop or turn; a fall never draws here.
        if (cellAt(map, r.x, r.y) == tileRope && r.dy == 0) {
            r.dy = static_cast<int16_t>(fastRand(2));
            if (r.dy == 0)
                r.dx = static_cast<int16_t>(static_cast<int16_t>(fastRand(3)) - 1);
            else
                r.dx = 0;
        }
    }

    if (r.x == r.oldX && r.y == r.oldY) return;
    const uint8_t under = static_cast<uint8_t>(r.under);
    setColMap(r.oldX, r.oldY, under);
    setColMap(r.x, r.y, tileRoller);
    putCell(r.oldX, r.oldY, under);
    putCell(r.x, r.y, tileRoller);
    r.oldX = r.x;
    r.oldY = r.y;
    r.under = cellAt(map, r.x, r.y);
}
