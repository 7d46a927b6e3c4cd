// What a hit costs, and the button's wires.
#include "game/game.h"

void playerHit(const char*) {}
void resetWires() {}
