// The console: the cell writers, the text writers, the colour tables and the
// keyboard handler with its key arrays (the arrays live in game/state.h).
#pragma once
#include <cstdint>

#include "build.h"

// Cell writer of the palmtop build: one attribute, clipped to the map window.
void putxy(int16_t x, int16_t y, uint8_t c);
// Cell writer of the desktop build: each character in its own colours.
void putBlock(int16_t x, int16_t y, uint8_t c);
// Draws c in the colours of alias.
void putBlockColorAlias(int16_t x, int16_t y, uint8_t c, uint8_t alias);

// The build's cell writer: draws one tile at a map cell.
inline void putCell(int16_t x, int16_t y, uint8_t c) {
    if constexpr (build::palmtop)
        putxy(x, y, c);
    else
        putBlock(x, y, c);
}

// Formatted text at a cell, centred on a row, or as a menu line. Texts are cut to
// 81 characters and to the screen.
void printfxy(int16_t x, int16_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void printfy(int16_t y, const char* format, ...) __attribute__((format(printf, 2, 3)));
void printfChoice(int16_t y, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes text at the cursor, cut where the row ends.
void putClipped(const char* text);

void initColor();
void initMono();

void keyISR(uint8_t byte);
void installKeyISR();
void removeKeyISR();
