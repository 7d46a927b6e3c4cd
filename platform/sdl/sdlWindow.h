// What a program on the SDL machine may set before the game starts, and may ask
// of the window.
#pragma once

namespace sdl {

// The window's title; "Gloz IV" unless set.
void setWindowTitle(const char* title);

// Called on the game's thread each time the machine looks for events, once the
// window is open; tests drive SDL's virtual controllers from it.
using PumpHook = void (*)();
void setPumpHook(PumpHook hook);

// Whether the window's close button was pressed while no key handler was
// hooked; from then on getch() gives Esc.
bool windowClosed();

// Takes the window off the screen (true), as it stands, or puts it back there
// (false): for the time another program has the display, without the window's
// size, place and full screen lost by closing it.
void hideWindow(bool hidden);

}  // namespace sdl
