// Errors of the X server that the window may meet and live with.
#pragma once

namespace sdl {

// Once SDL has opened the display on X: errors that say nothing about our
// window are passed on to Xlib's handler as before.
void ignoreLateWakeups();

}  // namespace sdl
