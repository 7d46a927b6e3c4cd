// Every global of the game, in one place. Defined with their program-start values
// in game/state.cpp. This header depends on nothing, so the console and the front
// end read it too.
#pragma once
#include <cstdint>

// Map geometry: 20 rows of 40 tiles, each row closed by a terminator byte 0.
inline constexpr int mapRows = 20;
inline constexpr int mapCols = 40;
inline constexpr int mapStride = 41;

// Tile codes with a role; every other code is solid.
enum Tile : uint8_t {
    tileTerminator = 0,
    tileStart = 1,
    tilePlayer = 2,
    tileHeart = 3,
    tileDiamond = 4,
    tileRoller = 9,
    tileRollerReset = 14,
    tileZapper = 15,
    tileArrowRight = 16,
    tileArrowLeft = 17,
    tileExit = 21,
    tileSpring = 23,
    tileArrowUp = 30,
    tileArrowDown = 31,
    tileEmpty = 32,
    tileMoney = 36,
    tileLadder = 124,
    tileRope = 126,
    tileMaker = 157,
    tileDirt = 176,
    tileDrain = 177,
    tileBlock = 178,
    tileWire = 223,
    tileButton = 254,
};

// Scan codes the game reads.
enum ScanCode : uint8_t {
    scanEsc = 1,
    scanA = 30,
    scanK = 37,
    scanZ = 44,
    scanSpace = 57,
    scanUp = 72,
    scanLeft = 75,
    scanRight = 77,
    scanDown = 80,
};

struct Player {
    uint8_t startX;
    uint8_t startY;
    uint8_t x;
    uint8_t y;
    uint8_t oldX;
    uint8_t oldY;
    int8_t dx;
    uint8_t jump;   // 1..5 during a jump, 6 when not jumping
    uint8_t under;  // the map tile in Gloz's cell
    int16_t score;
    uint8_t lives;
    uint8_t dead;
};

struct Roller {
    int16_t x;
    int16_t y;
    int16_t oldX;
    int16_t oldY;
    int16_t dx;
    int16_t dy;
    int16_t under;  // a tile code kept in a 16-bit field
    int16_t wait;
};

struct MapWindow {
    int16_t top;
    int16_t bottom;
};

inline constexpr int maxMakers = 32;
inline constexpr int rollerSlots = 10;
inline constexpr int levelNameSize = 82;
inline constexpr int numKeys = 128;

extern uint8_t keyISRinstalled;
extern uint8_t useColor;
extern const int16_t mapHeight;
extern const int16_t mapWidth;
extern int16_t level;
extern int16_t gameSpeed;
extern uint8_t testLevel;
extern uint8_t keyRepeatDelay;
extern uint32_t SEED;
extern const int16_t numRollers;
extern const int16_t jumpData[6];
extern MapWindow win;
extern void (*oldkeyISR)(uint8_t byte);
extern uint8_t keyState[numKeys];
extern uint8_t keyPressed[numKeys];
extern uint8_t keyCount[numKeys];
extern uint8_t rawKey;
extern uint8_t foreColor[256];
extern uint8_t backColor[256];
extern Player p;
extern uint8_t map[mapRows][mapStride];
extern uint8_t colMap[mapRows][mapStride];
extern uint8_t orgMap[mapRows][mapStride];
extern int16_t numDiamonds;
extern int16_t diamondsGot;
extern int16_t numMakers;
extern int16_t makerX[maxMakers];
extern int16_t makerY[maxMakers];
extern char levelName[levelNameSize];
extern int16_t currRoller;
extern Roller roller[rollerSlots];

// Puts every global back to its program-start value. For tests.
void resetGlobals();

// A cell of a map array; every cell outside the 40 x 20 map reads as the solid
// row terminator, so a level with an open edge cannot lead a mover off the map.
inline uint8_t cellAt(const uint8_t (&m)[mapRows][mapStride], int x, int y) {
    if (x < 0 || x >= mapCols || y < 0 || y >= mapRows) return tileTerminator;
    return m[y][x];
}
inline bool insideMap(int x, int y) { return x >= 0 && x < mapCols && y >= 0 && y < mapRows; }
