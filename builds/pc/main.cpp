// gloz4-pc: the desktop build in a terminal.
#include "game/game.h"

int main(int argc, char** argv) { return gameMain(argc, argv); }
