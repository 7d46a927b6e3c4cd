// fastRand: the game's only random source.
#include "game/game.h"
#include "game/state.h"

// fastRand
// A 32-bit shift generator: the same calls give the same numbers in every run.
uint16_t fastRand(uint16_t n) {
    if (SEED & 1u) {
        SEED >>= 1;
    } else {
        SEED >>= 1;
        SEED ^= 0xB4000000u;
    }
    return static_cast<uint16_t>(SEED % static_cast<uint32_t>(n));
}
