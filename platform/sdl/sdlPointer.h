// The window's mouse on the text screen.
#pragma once

#include <SDL_rect.h>

namespace sdl {

// The text cell (1-based column and row) under the point x, y of the window's
// drawing area, for a screen of cols columns drawn over the whole of picture;
// false off the picture.
bool cellOfPoint(const SDL_Rect& picture, int cols, int x, int y, int& col, int& row);

}  // namespace sdl
