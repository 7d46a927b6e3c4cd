// SDL's keys as a PC keyboard sends them, and as the menu's key read gets them.
#pragma once
#include <cstdint>

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

namespace sdl {

// The bytes of one key event, PC scan code set 1: a make is the code, a break the
// code + 0x80; the grey keys (cursor block, keypad Enter and /, right Ctrl and
// Alt, the Windows keys) carry the 0xE0 prefix the PC sends. Print Screen and
// Pause send their long sequences; Pause has no break.
struct KeyBytes {
    uint8_t count = 0;
    uint8_t bytes[6] = {};
};
KeyBytes pcKeyBytes(SDL_Scancode key, bool make);

// The set-1 code of a key, without its prefix; 0 for a key a PC keyboard lacks.
uint8_t pcScanCode(SDL_Scancode key);

// What the menu's key read gets from a key-down that SDL's text input does not
// cover: a character (Enter, Esc, Backspace, Tab, Ctrl with a letter), or 0 and
// the scan code for a key without a character. Keys that type text give
// nothing here: their characters come from the text input, in the layout's case.
struct MenuChars {
    uint8_t count = 0;
    uint8_t chars[2] = {};
};
MenuChars menuChars(SDL_Scancode key, SDL_Keycode sym, uint16_t mod);

}  // namespace sdl
