// Gloz: placing, erasing and moving him.
#include <cstdint>

#include "build.h"
#include "console/console.h"
#include "console/statusPanel.h"
#include "game/game.h"
#include "game/state.h"

namespace {

// Stores a tile into a map array; a cell off the map is never written.
void setCell(uint8_t (&m)[mapRows][mapStride], int x, int y, uint8_t c) {
    if (insideMap(x, y)) m[y][x] = c;
}

// Empties a cell in both the level and the collision map: a pickup taken, dirt
// dug, a wire broken.
void clearCell(int x, int y) {
    setCell(map, x, y, tileEmpty);
    setCell(colMap, x, y, tileEmpty);
}

// A direction key fires on its press, and on every frame once it has been held
// longer than the repeat delay.
bool fires(uint8_t k) { return keyPressed[k] != 0 || keyCount[k] > keyRepeatDelay; }

// Adds points without letting the 16-bit score turn negative.
void addScore(int16_t points) {
    int32_t sum = static_cast<int32_t>(p.score) + points;
    p.score = static_cast<int16_t>(sum > INT16_MAX ? INT16_MAX : sum);
}

// Only the low byte of a jump step is added, so -1 wraps to one row up.
void stepRow(int16_t dy) { p.y = static_cast<uint8_t>(p.y + static_cast<uint8_t>(dy)); }

void stepColumn(int8_t dx) { p.x = static_cast<uint8_t>(p.x + dx); }

// Take-off of a jump in column direction dx.
void startJump(int8_t dx) {
    p.jump = 1;
    p.dx = dx;
    stepColumn(dx);
    stepRow(jumpData[0]);
}

void draw(int x, int y, uint8_t c) { putCell(static_cast<int16_t>(x), static_cast<int16_t>(y), c); }

bool isArrow(uint8_t t) {
    return t == tileArrowRight || t == tileArrowLeft || t == tileArrowUp || t == tileArrowDown;
}

}  // namespace

// initPlayer
// Puts Gloz on the start cell of a freshly parsed level. colMap keeps the start
// tile until his first frame marks the cell.
void initPlayer() {
    p.x = p.oldX = p.startX;
    p.y = p.oldY = p.startY;
    p.dx = 0;
    p.jump = 6;
    p.under = tileEmpty;
    draw(p.startX, p.startY, tilePlayer);
}

// resetPlayer
// Brings Gloz back to the start after a lost life.
void resetPlayer() {
    p.x = p.startX;
    p.y = p.startY;
    setCell(colMap, p.oldX, p.oldY, p.under);
    setCell(colMap, p.startX, p.startY, build::playerMarker);
    draw(p.oldX, p.oldY, p.under);
    draw(p.startX, p.startY, tilePlayer);
    p.oldX = p.x;
    p.oldY = p.y;
    p.dx = 0;
    p.jump = 6;
    p.under = cellAt(map, p.startX, p.startY);
}

// erasePlayer
// Takes Gloz off the screen and out of colMap once the game is over.
void erasePlayer() {
    setCell(colMap, p.oldX, p.oldY, p.under);
    draw(p.oldX, p.oldY, p.under);
}

// updatePlayer
// One frame of Gloz: carried, jumping, falling or moved by the keys, then what the
// cell he enters does to him, then his mark and his glyph.
void updatePlayer() {
    if (p.dead) return;
    uint8_t mark = build::playerMarker;

    // An arrow tile carries him before anything else: no fall, no jump, no key.
    const uint8_t own = cellAt(map, p.x, p.y);
    if (isArrow(own)) {
        switch (own) {
        case tileArrowRight: stepColumn(1); break;
        case tileArrowLeft: stepColumn(-1); break;
        case tileArrowUp: stepRow(-1); break;
        default: stepRow(1); break;
        }
        // A roller moving this frame must not find him in the cell he was carried to.
        mark = own;
    } else if (p.jump < 6) {
        stepRow(jumpData[p.jump]);
        ++p.jump;
        stepColumn(p.dx);
    } else {
        bool keysAct = true;
        if (own != tileRope) {
            const int belowY = p.y + 1;
            switch (cellAt(colMap, p.x, belowY)) {
            case tileRoller: playerHit("Gloz ran into roller!"); return;
            case tileZapper: playerHit("Gloz got zapped!"); return;
            case tileSpring:
                startJump(static_cast<int8_t>(fastRand(3) - 1));
                keysAct = false;
                break;
            case tileEmpty:
                stepRow(1);
                keysAct = false;
                break;
            case tileWire:
                // He still gets this frame's keys; with none he falls through next frame.
                clearCell(p.x, belowY);
                draw(p.x, belowY, tileEmpty);
                break;
            default: break;
            }
        }
        if (keysAct) {
            if (keyState[scanSpace]) {
                if (fires(scanLeft))
                    startJump(-1);
                else if (fires(scanRight))
                    startJump(1);
                else if (fires(scanUp))
                    startJump(0);
            } else {
                if (fires(scanUp)) stepRow(-1);
                if (fires(scanDown)) stepRow(1);
                if (fires(scanLeft)) stepColumn(-1);
                if (fires(scanRight)) stepColumn(1);
            }
        }
    }

    // What the cell he moved into does to him; off the map everything is solid.
    bool blocked = false;
    switch (cellAt(colMap, p.x, p.y)) {
    case tileHeart:
        ++p.lives;
        showLivesField();
        clearCell(p.x, p.y);
        break;
    case tileDiamond:
        ++diamondsGot;
        addScore(10);
        clearCell(p.x, p.y);
        if constexpr (build::palmtop)
            showDiamondsLeftField();
        else
            showDiamonds();
        showScoreField();
        break;
    case tileMoney:
        addScore(25);
        clearCell(p.x, p.y);
        showScoreField();
        break;
    case tileEmpty:
    case tileLadder: break;
    case tileArrowRight:
    case tileArrowLeft:
    case tileArrowUp:
    case tileArrowDown:
    case tileRope: p.jump = 6; break;
    case tileDirt:
        // Only a move of exactly one row straight down digs; compared wide, so that
        // row 0 never counts as one below row -1.
        if (static_cast<int16_t>(p.oldY) == static_cast<int16_t>(p.y) - 1 && p.oldX == p.x) {
            clearCell(p.x, p.y);
            p.jump = 6;
        } else {
            blocked = true;
        }
        break;
    case tileRoller: playerHit("Gloz ran into roller!"); return;
    case tileZapper: playerHit("Gloz zapped!"); return;
    case tileRollerReset:
        for (int16_t i = 0; i < numRollers; ++i) resetRoller(i);
        blocked = true;
        break;
    case tileExit:
        if (diamondsGot == numDiamonds) {
            nextLevel(0);
            return;
        }
        blocked = true;
        break;
    case tileButton:
        resetWires();
        blocked = true;
        break;
    default: blocked = true; break;
    }
    if (blocked) {
        p.x = p.oldX;
        p.y = p.oldY;
        p.jump = 6;
    }

    setCell(colMap, p.x, p.y, mark);
    if (p.x == p.oldX && p.y == p.oldY) return;
    setCell(colMap, p.oldX, p.oldY, p.under);
    draw(p.oldX, p.oldY, p.under);
    draw(p.x, p.y, tilePlayer);
    p.oldX = p.x;
    p.oldY = p.y;
    p.under = cellAt(map, p.x, p.y);
}
