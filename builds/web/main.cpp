// The game in a browser page, either build: the program's end, a return from
// the game included, goes through the machine's exit, which the page shows.
#include "game/game.h"
#include "platform/platform.h"

int main(int argc, char** argv) { platform::exitProgram(gameMain(argc, argv)); }
