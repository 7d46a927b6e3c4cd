// What a program on the SDL machine may set before the game starts.
#pragma once

namespace sdl {

// The window's title; "Gloz IV" unless set.
void setWindowTitle(const char* title);

}  // namespace sdl
