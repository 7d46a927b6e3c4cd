// Game controllers as keys.
#include "platform/sdl/sdlControllers.h"

#include <cstring>
#include <initializer_list>

namespace sdl {

namespace {

// The keys the controllers stand for: each one's scan code, whether it is a grey
// key (0xE0 first), and its character for the menu.
enum PadKey { padUp, padDown, padLeft, padRight, padSpace, padEnter, padEsc, padKeys };
constexpr uint8_t padScan[padKeys] = {0x48, 0x50, 0x4B, 0x4D, 0x39, 0x1C, 0x01};
constexpr bool padGrey[padKeys] = {true, true, true, true, false, false, false};
constexpr uint8_t padChar[padKeys] = {0, 0, 0, 0, ' ', 13, 27};
constexpr uint8_t fromButton = 1;
constexpr uint8_t fromStick = 2;
// The stick counts as pushed past half way, and as let go below a quarter.
constexpr int stickPress = 16384;
constexpr int stickRelease = 8192;
// What each controller holds of those keys, by its buttons, its stick or both.
struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    uint8_t hold[padKeys] = {};
};
constexpr int maxPads = 8;
Pad pads[maxPads];
bool padIsDown[padKeys];
PadOutputs out;

void sendPadKey(int k, bool make) {
    if (!out.hooked()) {
        if (!make) return;
        if (padChar[k] != 0) {
            out.menuChar(padChar[k]);
        } else {
            out.menuChar(0);
            out.menuChar(padScan[k]);
        }
        return;
    }
    if (padGrey[k]) out.byte(0xE0);
    out.byte(make ? padScan[k] : static_cast<uint8_t>(padScan[k] | 0x80));
}

// updatePadKey
// A key of the controllers goes down with the first control that holds it and
// up with the last that lets it go.
void updatePadKey(int k) {
    bool down = false;
    for (const Pad& p : pads) down = down || p.hold[k] != 0;
    if (down == padIsDown[k]) return;
    padIsDown[k] = down;
    sendPadKey(k, down);
}

void setPadHold(Pad& pad, int k, uint8_t from, bool on) {
    pad.hold[k] = static_cast<uint8_t>(on ? pad.hold[k] | from : pad.hold[k] & ~from);
    updatePadKey(k);
}

Pad* padOf(SDL_JoystickID id) {
    for (Pad& p : pads)
        if (p.controller && p.id == id) return &p;
    return nullptr;
}

}  // namespace

void setPadOutputs(const PadOutputs& outputs) { out = outputs; }

void addPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (padOf(id)) return;
    for (Pad& p : pads) {
        if (p.controller) continue;
        p.controller = SDL_GameControllerOpen(deviceIndex);
        if (!p.controller) return;
        p.id = id;
        std::memset(p.hold, 0, sizeof p.hold);
        return;
    }
}

void removePad(SDL_JoystickID id) {
    Pad* p = padOf(id);
    if (!p) return;
    SDL_GameControllerClose(p->controller);
    *p = Pad{};
    for (int k = 0; k < padKeys; ++k) updatePadKey(k);
}

void padButton(const SDL_ControllerButtonEvent& e) {
    Pad* p = padOf(e.which);
    if (!p) return;
    int k = -1;
    switch (e.button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: k = padUp; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: k = padDown; break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: k = padLeft; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: k = padRight; break;
    case SDL_CONTROLLER_BUTTON_A: k = padSpace; break;
    case SDL_CONTROLLER_BUTTON_START: k = padEnter; break;
    case SDL_CONTROLLER_BUTTON_BACK: k = padEsc; break;
    default: return;
    }
    setPadHold(*p, k, fromButton, e.state == SDL_PRESSED);
}

void padAxis(const SDL_ControllerAxisEvent& e) {
    Pad* p = padOf(e.which);
    if (!p) return;
    int low = -1;
    int high = -1;
    if (e.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        low = padLeft;
        high = padRight;
    } else if (e.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        low = padUp;
        high = padDown;
    } else {
        return;
    }
    for (int k : {low, high}) {
        const int v = k == low ? -e.value : e.value;
        const bool held = p->hold[k] & fromStick;
        if (!held && v >= stickPress) setPadHold(*p, k, fromStick, true);
        if (held && v < stickRelease) setPadHold(*p, k, fromStick, false);
    }
}

void releasePads() {
    for (Pad& p : pads) std::memset(p.hold, 0, sizeof p.hold);
    for (int k = 0; k < padKeys; ++k) updatePadKey(k);
}

void forgetPadKeys() { std::memset(padIsDown, 0, sizeof padIsDown); }

}  // namespace sdl
