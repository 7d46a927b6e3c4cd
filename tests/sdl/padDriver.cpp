// The desktop game in its window with a virtual game controller that plays a
// script, for the window tests: GLOZ_PAD_SCRIPT holds "MS CONTROL VALUE" steps
// separated by ';', times in milliseconds from the window's first look for
// events. CONTROL: attach (plugs the controller in), right, left, up, down, a,
// start, back (VALUE 1 pressed, 0 released), lx, ly (the left stick, -32768 to
// 32767).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "game/game.h"
#include "platform/sdl/sdlWindow.h"

namespace {

struct Step {
    long ms;
    std::string control;
    int value;
};

std::vector<Step> steps;
size_t next = 0;
Uint32 startMs = 0;
bool started = false;
SDL_Joystick* pad = nullptr;

int buttonOf(const std::string& c) {
    if (c == "right") return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    if (c == "left") return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    if (c == "up") return SDL_CONTROLLER_BUTTON_DPAD_UP;
    if (c == "down") return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    if (c == "a") return SDL_CONTROLLER_BUTTON_A;
    if (c == "start") return SDL_CONTROLLER_BUTTON_START;
    if (c == "back") return SDL_CONTROLLER_BUTTON_BACK;
    return -1;
}

void play() {
    if (!started) {
        started = true;
        startMs = SDL_GetTicks();
    }
    const long now = static_cast<long>(SDL_GetTicks()) - static_cast<long>(startMs);
    for (; next < steps.size() && steps[next].ms <= now; ++next) {
        const Step& s = steps[next];
        if (s.control == "attach") {
            const int index =
                SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
            pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
            if (!pad)
                std::fprintf(stderr, "padDriver: no virtual controller: %s\n", SDL_GetError());
        } else if (!pad) {
            std::fprintf(stderr, "padDriver: %s before attach\n", s.control.c_str());
        } else if (s.control == "lx" || s.control == "ly") {
            SDL_JoystickSetVirtualAxis(
                pad, s.control == "lx" ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY,
                static_cast<Sint16>(s.value));
        } else if (buttonOf(s.control) >= 0) {
            SDL_JoystickSetVirtualButton(pad, buttonOf(s.control), static_cast<Uint8>(s.value));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* script = std::getenv("GLOZ_PAD_SCRIPT");
    std::string text = script ? script : "";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        char control[32] = {};
        long ms = 0;
        int value = 0;
        if (std::sscanf(text.substr(pos, end - pos).c_str(), "%ld %31s %d", &ms, control, &value) >=
            2)
            steps.push_back(Step{ms, control, value});
        pos = end + 1;
    }
    sdl::setPumpHook(play);
    return gameMain(argc, argv);
}
