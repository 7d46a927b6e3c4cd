// SDL's keys as a PC keyboard sends them.
#include "platform/sdl/sdlKeys.h"

#include <initializer_list>

namespace sdl {

namespace {

// Turns SDL keys into two forms: the scan-code bytes of a press or release, and the characters a
// menu's key read gets. Both draw on one table, pcKey, whose code 0 stands for a key without a PC
// code and leads to an empty result. pcKeyBytes uses the code with its grey flag and spells out
// Pause and Print Screen by hand; menuChars falls back on the code alone, after the keys that give
// a character or typed text are sorted out. No state is kept between calls.
struct PcKey {
    uint8_t code = 0;
    bool grey = false;
};

// pcKey
// SDL's scancodes are the USB keyboard's usage numbers: this is the PC's code
// for each key on the main block, the cursor block and the keypad.
PcKey pcKey(SDL_Scancode key) {
    // Letters A to Z (usage 4 to 29) and digits 1 to 0 (30 to 39).
    static constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // PC codes follow the rows of the keyboard, not the alphabet, so letters need a table: Q, at
    // index 16, gives 0x10.
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return {letters[key - SDL_SCANCODE_A]};
    // Zero comes after 9 in both numberings, so one offset serves all ten: 1 gives 0x02 and 0
    // gives 0x02 + 9 = 0x0B.
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0)
        return {static_cast<uint8_t>(0x02 + (key - SDL_SCANCODE_1))};
    // Only F1 to F10 run on, 0x3B to 0x44; F11 and F12 have codes apart and stand in the switch.
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10)
        return {static_cast<uint8_t>(0x3B + (key - SDL_SCANCODE_F1))};
    switch (key) {
    case SDL_SCANCODE_RETURN: return {0x1C};
    case SDL_SCANCODE_ESCAPE: return {0x01};
    case SDL_SCANCODE_BACKSPACE: return {0x0E};
    case SDL_SCANCODE_TAB: return {0x0F};
    case SDL_SCANCODE_SPACE: return {0x39};
    case SDL_SCANCODE_MINUS: return {0x0C};
    case SDL_SCANCODE_EQUALS: return {0x0D};
    case SDL_SCANCODE_LEFTBRACKET: return {0x1A};
    case SDL_SCANCODE_RIGHTBRACKET: return {0x1B};
    case SDL_SCANCODE_BACKSLASH: return {0x2B};
    case SDL_SCANCODE_NONUSHASH: return {0x2B};  // the ISO keyboard's key in that place
    case SDL_SCANCODE_SEMICOLON: return {0x27};
    case SDL_SCANCODE_APOSTROPHE: return {0x28};
    case SDL_SCANCODE_GRAVE: return {0x29};
    case SDL_SCANCODE_COMMA: return {0x33};
    case SDL_SCANCODE_PERIOD: return {0x34};
    case SDL_SCANCODE_SLASH: return {0x35};
    case SDL_SCANCODE_NONUSBACKSLASH: return {0x56};
    case SDL_SCANCODE_CAPSLOCK: return {0x3A};
    case SDL_SCANCODE_F11: return {0x57};
    case SDL_SCANCODE_F12: return {0x58};
    case SDL_SCANCODE_PRINTSCREEN: return {0x37, true};
    case SDL_SCANCODE_SCROLLLOCK: return {0x46};
    // The same code as Num Lock, so pcKeyBytes must tell Pause by its SDL scancode.
    case SDL_SCANCODE_PAUSE: return {0x45};
    case SDL_SCANCODE_INSERT: return {0x52, true};
    case SDL_SCANCODE_HOME: return {0x47, true};
    case SDL_SCANCODE_PAGEUP: return {0x49, true};
    case SDL_SCANCODE_DELETE: return {0x53, true};
    case SDL_SCANCODE_END: return {0x4F, true};
    case SDL_SCANCODE_PAGEDOWN: return {0x51, true};
    case SDL_SCANCODE_RIGHT: return {0x4D, true};
    case SDL_SCANCODE_LEFT: return {0x4B, true};
    case SDL_SCANCODE_DOWN: return {0x50, true};
    case SDL_SCANCODE_UP: return {0x48, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45};
    case SDL_SCANCODE_KP_DIVIDE: return {0x35, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {0x37};
    case SDL_SCANCODE_KP_MINUS: return {0x4A};
    case SDL_SCANCODE_KP_PLUS: return {0x4E};
    case SDL_SCANCODE_KP_ENTER: return {0x1C, true};
    // The keypad shares its codes with the cursor block, and only the grey flag parts them: keypad
    // 8 is 0x48, Up is 0x48 with the prefix.
    case SDL_SCANCODE_KP_1: return {0x4F};
    case SDL_SCANCODE_KP_2: return {0x50};
    case SDL_SCANCODE_KP_3: return {0x51};
    case SDL_SCANCODE_KP_4: return {0x4B};
    case SDL_SCANCODE_KP_5: return {0x4C};
    case SDL_SCANCODE_KP_6: return {0x4D};
    case SDL_SCANCODE_KP_7: return {0x47};
    case SDL_SCANCODE_KP_8: return {0x48};
    case SDL_SCANCODE_KP_9: return {0x49};
    case SDL_SCANCODE_KP_0: return {0x52};
    case SDL_SCANCODE_KP_PERIOD: return {0x53};
    case SDL_SCANCODE_APPLICATION: return {0x5D, true};
    case SDL_SCANCODE_LCTRL: return {0x1D};
    case SDL_SCANCODE_LSHIFT: return {0x2A};
    case SDL_SCANCODE_LALT: return {0x38};
    case SDL_SCANCODE_LGUI: return {0x5B, true};
    case SDL_SCANCODE_RCTRL: return {0x1D, true};
    case SDL_SCANCODE_RSHIFT: return {0x36};
    case SDL_SCANCODE_RALT: return {0x38, true};
    case SDL_SCANCODE_RGUI: return {0x5C, true};
    default: return {};
    }
}

// There is no bounds check: the six bytes of KeyBytes just hold the longest sequence, that of
// Pause.
void add(KeyBytes& k, uint8_t b) { k.bytes[k.count++] = b; }

}  // namespace

uint8_t pcScanCode(SDL_Scancode key) { return pcKey(key).code; }

KeyBytes pcKeyBytes(SDL_Scancode key, bool make) {
    KeyBytes k;
    const PcKey pc = pcKey(key);
    if (pc.code == 0) return k;
    // This has to come before the general path, which would send Pause as a plain Num Lock.
    if (key == SDL_SCANCODE_PAUSE) {
        // Ctrl and Num Lock pressed and released behind the 0xE1 prefix, on the
        // press alone.
        if (make)
            for (uint8_t b : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) add(k, b);
        return k;
    }
    if (key == SDL_SCANCODE_PRINTSCREEN) {
        // A fake left Shift around the key, as the PC wraps it.
        if (make)
            for (uint8_t b : {0xE0, 0x2A, 0xE0, 0x37}) add(k, b);
        else
            for (uint8_t b : {0xE0, 0xB7, 0xE0, 0xAA}) add(k, b);
        return k;
    }
    if (pc.grey) add(k, 0xE0);
    // Table codes are all below 0x80, so the top bit is free to mark a break: A goes out as 0x1E
    // and then 0x9E.
    add(k, make ? pc.code : static_cast<uint8_t>(pc.code | 0x80));
    return k;
}

MenuChars menuChars(SDL_Scancode key, SDL_Keycode sym, uint16_t mod) {
    MenuChars m;
    auto one = [&m](uint8_t c) {
        m.count = 1;
        m.chars[0] = c;
        return m;
    };
    // Enter and its like have keycodes below 32, so they don't count as typing further down;
    // without this switch Enter would end as 0 and 0x1C.
    switch (key) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return one(13);
    case SDL_SCANCODE_ESCAPE: return one(27);
    case SDL_SCANCODE_BACKSPACE: return one(8);
    case SDL_SCANCODE_TAB: return one(9);
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS: return m;  // typed text
    default: break;
    }
    const bool keypadDigit =
        (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_0) || key == SDL_SCANCODE_KP_PERIOD;
    // With Num Lock off the digit acts as a cursor key and runs on to the end: keypad 8 gives 0
    // and 0x48.
    if (keypadDigit && (mod & KMOD_NUM)) return m;  // typed text
    // SDL sets the mask bit in keycodes that stand for no character, such as F1's; 127 is Delete,
    // which must give its scan code.
    const bool typing = sym >= 32 && sym != 127 && !(sym & SDLK_SCANCODE_MASK) && !keypadDigit;
    // Keeping the low five bits makes the control character: Ctrl with c is 0x63 & 0x1F = 3.
    if (typing && (mod & KMOD_CTRL) && sym >= 'a' && sym <= 'z')
        return one(static_cast<uint8_t>(sym & 0x1F));
    if (typing && !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) return m;  // typed text
    // Modifiers and locks alone give the key read nothing, as on a PC.
    switch (key) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK: return m;
    default: break;
    }
    const uint8_t code = pcScanCode(key);
    // A typing key that gets this far is held with Ctrl, Alt or Gui and gives nothing; F1, which
    // types nothing, gives 0 and 0x3B.
    if (code == 0 || typing) return m;
    m.count = 2;
    m.chars[0] = 0;
    m.chars[1] = code;
    return m;
}

}  // namespace sdl
