// The rollers: placement at makers and one turn of movement.
#include "game/game.h"

void initRollers() {}
void resetRoller(int16_t) {}
void updateRoller(int16_t) {}
