// Game controllers in the window: plugged in at any time, each one's D-pad and
// left stick as the cursor keys, A as Space, Start as Enter and Back as Esc. A
// key is down while any controller holds it by any of its controls, and goes
// out as the keyboard's bytes, or as the menu's characters while no handler is
// hooked.
#pragma once
#include <cstdint>

#include <SDL.h>

namespace sdl {

// Where the controllers' keys go.
struct PadOutputs {
    bool (*hooked)();             // whether a handler takes the keyboard's bytes
    void (*byte)(uint8_t b);      // a byte for it
    void (*menuChar)(uint8_t c);  // else a character for the menu's key read
};
void setPadOutputs(const PadOutputs& outputs);

// SDL's controller events.
void addPad(int deviceIndex);
void removePad(SDL_JoystickID id);
void padButton(const SDL_ControllerButtonEvent& e);
void padAxis(const SDL_ControllerAxisEvent& e);

// Every key the controllers hold let go, with its break.
void releasePads();
// The window is new or shown again: no key counts as down, and no break is sent.
void forgetPadKeys();

}  // namespace sdl
