// The game's routines, by the names the game documents.
#pragma once
#include <cstdint>
#include <cstdio>

// Program entry and frame loop (game/gameLoop.cpp). gameMain is the game's main():
// each program's own main() picks its machine and hands over.
int gameMain(int argc, const char* const* argv);
void startGame();
void nextLevel(uint8_t skipName);
void gameLoop();
uint8_t playFrame();
void cleanUp();

// Random numbers (game/random.cpp).
uint16_t fastRand(uint16_t n);

// Level list and level files (game/levelFiles.cpp).
struct DosTextFile;
void getStr(uint8_t* row, uint16_t maxLen, DosTextFile& file);
uint8_t getNextLevelName(int16_t n, char* name);
uint8_t loadLevel(const char* name);
uint8_t parseLevel();
void showLevel();

// Player (game/player.cpp).
void initPlayer();
void resetPlayer();
void erasePlayer();
void updatePlayer();

// Rollers (game/rollers.cpp).
void initRollers();
void resetRoller(int16_t i);
void updateRoller(int16_t i);

// Hits, lives and wires (game/hits.cpp).
void playerHit(const char* message);
void resetWires();
