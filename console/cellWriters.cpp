// The cell writers: one tile at a map cell.
#include "console/console.h"
#include "game/state.h"
#include "platform/platform.h"

// putxy
// Palmtop: draws in the current attribute, and only inside the map window.
void putxy(int16_t x, int16_t y, uint8_t c) {
    if (y < win.top || y > win.bottom) return;
    platform::gotoxy(x + 1, y - win.top + 1);
    platform::putch(c);
}

// putBlockColorAlias
// Draws c in the colours that the tables give alias.
void putBlockColorAlias(int16_t x, int16_t y, uint8_t c, uint8_t alias) {
    platform::textattr(static_cast<uint8_t>(backColor[alias] * 16 + foreColor[alias]));
    platform::gotoxy(x + 1, y + 1);
    platform::putch(c);
}

// putBlock
// Desktop: draws c in its own colours; the attribute stays set afterwards.
void putBlock(int16_t x, int16_t y, uint8_t c) { putBlockColorAlias(x, y, c, c); }
