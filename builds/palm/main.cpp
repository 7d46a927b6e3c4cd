// gloz4-palm: the palmtop build in a terminal.
#include "game/game.h"

int main(int argc, char** argv) { return gameMain(argc, argv); }
