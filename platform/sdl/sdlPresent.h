// The picture in the window: the VGA picture scaled into the window's own
// surface, where only the cells that changed since the last present are drawn
// and sent to the display. With software GL a present of the whole scaled
// picture cost several milliseconds; a few changed cells cost next to nothing.
#pragma once

#include <SDL_rect.h>
#include <SDL_video.h>

#include "platform/textScreen.h"
#include "platform/vga/vgaPicture.h"

namespace sdl {

// The 4:3 place of the picture in a window of w x h: the largest whole multiple
// of 640 x 480 that fits, or where none fits the largest 4:3 shape, centred.
SDL_Rect pictureRect(int w, int h);

// Takes the window's surface for the picture; false, with SDL's error, where
// the window has none.
bool openPicture(SDL_Window* window);
void closePicture();

// The window's drawing area in pixels.
void pictureOutputSize(int& w, int& h);

// Shows screen as drawn at blink: draws the cells that differ from the last
// present (everything, black around the picture too, in a new surface) and
// sends those to the display, or with resend the whole window, where the
// display lost what it showed.
void presentScreen(const platform::TextScreen& screen, vga::Blink blink, bool resend);

}  // namespace sdl
