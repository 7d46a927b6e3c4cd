// The window's mouse on the text screen.
#include "platform/sdl/sdlPointer.h"

#include <cstdint>

#include "platform/textScreen.h"

namespace sdl {

// Scales a point's offset within the picture to a text cell, leaving col and row untouched when
// the point is outside.
bool cellOfPoint(const SDL_Rect& picture, int cols, int x, int y, int& col, int& row) {
    const int dx = x - picture.x;
    const int dy = y - picture.y;
    if (picture.w <= 0 || picture.h <= 0 || dx < 0 || dy < 0 || dx >= picture.w || dy >= picture.h)
        return false;
    // At 640 pixels and 80 columns, dx 639 gives 79, so column 80.
    col = static_cast<int>(int64_t{dx} * cols / picture.w) + 1;
    row = static_cast<int>(int64_t{dy} * platform::TextScreen::rows / picture.h) + 1;
    return true;
}

}  // namespace sdl
