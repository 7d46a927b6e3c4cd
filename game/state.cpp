// The game's globals and their program-start values.
#include "game/state.h"

#include <cstring>

namespace {
// The start values that are not 0, for the definitions and for resetGlobals.
constexpr uint8_t startUseColor = 1;
constexpr uint8_t startKeyRepeatDelay = 5;
constexpr uint32_t startSeed = 0x92485AF6u;
}  // namespace

uint8_t keyISRinstalled = 0;
uint8_t useColor = startUseColor;
// A const at namespace scope is private to its file by default; the extern declaration in the
// included header is what lets other files link to this one and to mapWidth, numRollers and
// jumpData.
const int16_t mapHeight = mapRows;
const int16_t mapWidth = mapCols;
int16_t level = 0;
int16_t gameSpeed = 0;
uint8_t testLevel = 0;
uint8_t keyRepeatDelay = startKeyRepeatDelay;
uint32_t SEED = startSeed;
const int16_t numRollers = 9;
// Three steps of -1 and three of 1 add up to 0. Valid indexes are 0 to 5, so a jump value of 6,
// which means not jumping, must not be used as an index here.
const int16_t jumpData[6] = {-1, -1, -1, 1, 1, 1};
MapWindow win = {0, 0};
void (*oldkeyISR)(uint8_t byte) = nullptr;
uint8_t keyState[numKeys];
uint8_t keyPressed[numKeys];
uint8_t keyCount[numKeys];
uint8_t rawKey = 0;
uint8_t foreColor[256];
uint8_t backColor[256];
// Static storage makes every field 0, so jump starts at 0 and not at the 6 that means not jumping.
Player p;
uint8_t map[mapRows][mapStride];
uint8_t colMap[mapRows][mapStride];
uint8_t orgMap[mapRows][mapStride];
int16_t numDiamonds = 0;
int16_t diamondsGot = 0;
int16_t numMakers = 0;
int16_t makerX[maxMakers];
int16_t makerY[maxMakers];
char levelName[levelNameSize];
int16_t currRoller = 0;
Roller roller[rollerSlots];

// resetGlobals
// Back to the values above, as at program start.
void resetGlobals() {
    keyISRinstalled = 0;
    useColor = startUseColor;
    level = 0;
    gameSpeed = 0;
    testLevel = 0;
    keyRepeatDelay = startKeyRepeatDelay;
    SEED = startSeed;
    win = MapWindow{0, 0};
    oldkeyISR = nullptr;
    std::memset(keyState, 0, sizeof keyState);
    std::memset(keyPressed, 0, sizeof keyPressed);
    std::memset(keyCount, 0, sizeof keyCount);
    rawKey = 0;
    std::memset(foreColor, 0, sizeof foreColor);
    std::memset(backColor, 0, sizeof backColor);
    p = Player{};
    // A 0 byte is tileTerminator, not tileEmpty (32), so a reset map reads as solid everywhere.
    std::memset(map, 0, sizeof map);
    std::memset(colMap, 0, sizeof colMap);
    std::memset(orgMap, 0, sizeof orgMap);
    numDiamonds = 0;
    diamondsGot = 0;
    numMakers = 0;
    std::memset(makerX, 0, sizeof makerX);
    std::memset(makerY, 0, sizeof makerY);
    std::memset(levelName, 0, sizeof levelName);
    currRoller = 0;
    // The reference is needed to change the slots themselves; all 10 are cleared, one more than
    // numRollers.
    for (auto& r : roller) r = Roller{};
}
