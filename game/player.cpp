// Gloz: placing, erasing and moving him.
#include "game/game.h"

void initPlayer() {}
void resetPlayer() {}
void erasePlayer() {}
void updatePlayer() {}
