// The SDL machine: the game in a desktop window.
//
// Supports: the text screen drawn as VGA text mode (platform/vga) at the 4:3
// shape of a PC monitor, sharp pixels, centred on black; presents only when the
// picture changed, at the points where the terminal machine flushes, and then
// only the cells that changed (platform/sdl/sdlPresent.cpp); true
// key-down and key-up events by physical key as PC set-1 makes and breaks, SDL's
// repeats as the typematic's repeat makes; the menu's characters from SDL's text
// input; every held key released when the window loses focus; game controllers
// (platform/sdl/sdlControllers.cpp); F11 and Alt+Enter
// for full screen; a tick clock that sleeps in SDL's event wait.
//
// [SECTION] state          what the machine holds
// [SECTION] window         opening, drawing and closing the window
// [SECTION] keys           key events to bytes and characters
// [SECTION] input          clock, waiting, events
// [SECTION] platform       the functions of platform.h
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <SDL.h>

#include "platform/clickQueue.h"
#include "platform/cp437.h"
#include "platform/keyRecord.h"
#include "platform/platform.h"
#include "platform/pointer.h"
#include "platform/posix/endingSignal.h"
#include "platform/posix/posix.h"
#include "platform/screenMachine.h"
#include "platform/sdl/sdlControllers.h"
#include "platform/sdl/sdlKeys.h"
#include "platform/sdl/sdlPointer.h"
#include "platform/sdl/sdlPresent.h"
#include "platform/sdl/sdlWindow.h"
#include "platform/vga/vgaPicture.h"

namespace {

using sdl::pictureRect;

// [SECTION] state

using screenMachine::Phase;
using screenMachine::phase;
using screenMachine::setDirty;
using screenMachine::wanted;

platform::TextScreen shown;  // what the last present showed
bool shownValid = false;
bool repaint = false;  // the window wants the picture again (exposed, resized)
bool shownCursorOn = true;
vga::Blink shownBlink;  // the blink phases the last present drew
const char* title = "Gloz IV";
sdl::PumpHook pumpHook = nullptr;

SDL_Window* window = nullptr;

platform::KeyHandler handler = nullptr;
bool closing = false;  // the window was closed while the menu had it: Esc from now on
// Clicks and drags, only while a program wants them.
bool clicksWanted = false;
platform::ClickQueue clicks;

// Keys whose make went out and whose break has not.
bool keyHeld[SDL_NUM_SCANCODES];

FILE* trace = nullptr;  // GLOZ_SDL_TRACE: each delivered byte and each present

using posix::monotonicUs;
using posix::startUs;
using posix::writeAll;

// [SECTION] window

bool cursorShown() { return wanted().cursorShape() != platform::cursorHidden; }

bool sameScreen(const platform::TextScreen& a, const platform::TextScreen& b) {
    if (a.mode() != b.mode() || a.cursorShape() != b.cursorShape() || a.cursorX() != b.cursorX() ||
        a.cursorY() != b.cursorY())
        return false;
    for (int y = 0; y < platform::TextScreen::rows; ++y)
        for (int x = 0; x < a.cols(); ++x)
            if (!(a.at(x, y) == b.at(x, y))) return false;
    return true;
}

// flush
// Shows the wanted screen, if it differs from the one shown.
void flush() {
    if (phase() != Phase::active) return;
    const vga::Blink blink = vga::blinkAt((monotonicUs() - startUs) / 1000);
    bool changed = screenMachine::dirty() && (!shownValid || !sameScreen(wanted(), shown));
    setDirty(false);
    if (cursorShown() && blink.cursorOn != shownCursorOn) changed = true;
    if (!changed && !repaint) return;
    if (changed) {
        shown = wanted();
        shownValid = true;
        shownCursorOn = blink.cursorOn;
        shownBlink = blink;
    }
    if (!shownValid) return;
    sdl::presentScreen(shown, shownBlink, repaint);
    repaint = false;
    if (trace) {
        std::fprintf(trace, "present %lld\n%s.\n", static_cast<long long>(monotonicUs()),
                     shown.dumpText().c_str());
        std::fflush(trace);
    }
}

[[noreturn]] void fail(const char* what, const char* why) {
    // The program's name and SDL's words may quote names of the system's.
    std::string line = std::string(program_invocation_short_name) + ": " + what;
    if (why) line = line + ": " + why;
    std::fprintf(stderr, "%s\n", platform::cp437Visible(line).c_str());
    std::exit(1);
}

void leave() {
    if (phase() != Phase::active) return;
    // The window is only hidden: it goes with the process, which ends soon after.
    // Closing SDL down here raced its own wakeups and the X server on a loaded
    // machine: now and then an X error or a crash in the middle of the exit.
    SDL_HideWindow(window);
    if (trace) std::fclose(trace);
    trace = nullptr;
    screenMachine::setPhase(Phase::restored);
}

void leaveAtExit() {
    leave();
    screenMachine::flushRestoredLines();
}

void openWindow();
void deliverByte(uint8_t byte);
void queueChar(uint8_t c);

// enter
// Opens the window, or shows it again after a leave.
void enter() {
    // Writes past a file size limit or into a closed pipe fail with an error,
    // which the code handles, as in the terminal.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    if (window) {
        // Back after a leave: the same window again.
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
    } else {
        openWindow();
    }
    if (const char* path = std::getenv("GLOZ_SDL_TRACE")) trace = std::fopen(path, "w");
    static bool once = false;
    if (!once) {
        once = true;
        std::atexit(leaveAtExit);
        // A window has nothing to give back, but the program may have work to keep.
        posix::catchEndingSignals();
        sdl::setPadOutputs({[] { return handler != nullptr; }, deliverByte, queueChar});
    }
    std::memset(keyHeld, 0, sizeof keyHeld);
    sdl::forgetPadKeys();
    shownValid = false;
    screenMachine::setPhase(Phase::active);
    setDirty(true);
    repaint = true;
}

// openWindow
// Checks that there is a display, then opens SDL and the window.
void openWindow() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        fail("needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)", nullptr);
    // Ctrl-C in the starting terminal ends us as it ends any program; SDL would
    // make it a close instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A desktop's window or none: without one SDL would try the console's
    // graphics, a place no desktop program should draw on.
    if (!std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    // Controllers count even while the window is in the background, so that a
    // press is never lost to focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("cannot open a window", SDL_GetError());
    // On X the window's own surface, shared memory drawn by us cell by cell, not
    // a GL texture that SDL would upload and scale whole at every present. Other
    // drivers (Wayland) have no surface of their own but that texture.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Controllers are a bonus: without their subsystem the keyboard still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                              480 * scale, SDL_WINDOW_RESIZABLE);
    if (!window) fail("cannot open a window", SDL_GetError());
    SDL_SetWindowMinimumSize(window, 320, 240);
    if (!sdl::openPicture(window)) fail("cannot draw in the window", SDL_GetError());
    SDL_StartTextInput();
}

void toggleFullScreen() {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    repaint = true;
}

// [SECTION] keys

// deliverByte
// Every byte for the hooked keyboard handler passes here.
void deliverByte(uint8_t byte) {
    if (trace) {
        std::fprintf(trace, "byte %lld %02x\n", static_cast<long long>(monotonicUs()), byte);
        std::fflush(trace);
    }
    if (handler) handler(byte);
}

// queueChar
// Every character for the menu's key read passes here.
void queueChar(uint8_t c) {
    if (screenMachine::queueChar(c)) keyRecord::menuChar(c);
}

void sendKey(SDL_Scancode key, bool make) {
    const sdl::KeyBytes k = sdl::pcKeyBytes(key, make);
    if (!handler) return;
    for (int i = 0; i < k.count; ++i) deliverByte(k.bytes[i]);
}

void releaseKey(SDL_Scancode key) {
    if (!keyHeld[key]) return;
    keyHeld[key] = false;
    sendKey(key, false);
}

void releaseEverything() {
    for (int k = 0; k < SDL_NUM_SCANCODES; ++k) releaseKey(static_cast<SDL_Scancode>(k));
    sdl::releasePads();
}

void keyDown(const SDL_KeyboardEvent& e) {
    const SDL_Scancode key = e.keysym.scancode;
    const bool enterKey = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
    if (key == SDL_SCANCODE_F11 || (enterKey && (e.keysym.mod & KMOD_ALT))) {
        if (!e.repeat) toggleFullScreen();
        return;
    }
    if (key < 0 || key >= SDL_NUM_SCANCODES || sdl::pcScanCode(key) == 0) return;
    keyHeld[key] = true;
    if (handler) {
        sendKey(key, true);
        return;
    }
    const sdl::MenuChars m = sdl::menuChars(key, e.keysym.sym, e.keysym.mod);
    for (int i = 0; i < m.count; ++i) queueChar(m.chars[i]);
}

void textInput(const char* text) {
    if (handler) return;
    const std::string_view s(text);
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t before = pos;
        const int c = platform::cp437FromUtf8(s, pos);
        if (c >= 0) queueChar(static_cast<uint8_t>(c));
        if (pos == before) ++pos;
    }
}

// pointerAt
// A click of kind at the window point x, y, to the text cell under it; a program
// reading keys learns of it by getch(). A drag says so only when nothing is
// waiting already, since the program takes every click at once.
void pointerAt(int32_t px, int32_t py, platform::ClickKind kind) {
    if (!clicksWanted || !window) return;
    int ww = 0;
    int wh = 0;
    int ow = 0;
    int oh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    sdl::pictureOutputSize(ow, oh);
    if (ww <= 0 || wh <= 0) return;
    // The mouse counts in the window's units, the picture in the drawing's pixels.
    const int x = static_cast<int>(int64_t{px} * ow / ww);
    const int y = static_cast<int>(int64_t{py} * oh / wh);
    int col = 0;
    int row = 0;
    if (!sdl::cellOfPoint(pictureRect(ow, oh), wanted().cols(), x, y, col, row)) return;
    if (!clicks.point(col, row, kind, handler != nullptr)) return;
    queueChar(0);
    queueChar(static_cast<uint8_t>(platform::clickScan));
}

// mouseDown
// A press of the main or the right button.
void mouseDown(const SDL_MouseButtonEvent& e) {
    if (e.button == SDL_BUTTON_LEFT) pointerAt(e.x, e.y, platform::ClickKind::press);
    if (e.button == SDL_BUTTON_RIGHT) pointerAt(e.x, e.y, platform::ClickKind::pick);
}

// mouseMoved
// A move with the main button held, once it reaches another cell.
void mouseMoved(const SDL_MouseMotionEvent& e) {
    if (e.state & SDL_BUTTON_LMASK) pointerAt(e.x, e.y, platform::ClickKind::drag);
}

// closeRequested
// The window's close button: in play the game ends at once; the menu gets Esc,
// which saves the options and quits.
void closeRequested() {
    if (handler) platform::exitProgram(0);
    if (!closing) queueChar(27);
    closing = true;
}

// [SECTION] input

void handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: closeRequested(); break;
    case SDL_KEYDOWN: keyDown(e.key); break;
    case SDL_KEYUP:
        if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
            releaseKey(e.key.keysym.scancode);
        break;
    case SDL_TEXTINPUT: textInput(e.text.text); break;
    case SDL_MOUSEBUTTONDOWN: mouseDown(e.button); break;
    case SDL_MOUSEMOTION: mouseMoved(e.motion); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: releaseEverything(); break;
        case SDL_WINDOWEVENT_CLOSE: closeRequested(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: repaint = true; break;
        default: break;
        }
        break;
    case SDL_CONTROLLERDEVICEADDED: sdl::addPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: sdl::removePad(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: sdl::padButton(e.cbutton); break;
    case SDL_CONTROLLERAXISMOTION: sdl::padAxis(e.caxis); break;
    default: break;
    }
}

// waitEvents
// Sleeps in SDL's event wait until an event comes or until (INT64_MAX: no
// limit), then handles every event waiting.
void waitEvents(int64_t until) {
    // While the cursor blinks, its next turn is a deadline too.
    if (cursorShown()) {
        const int64_t ms = (monotonicUs() - startUs) / 1000;
        const int64_t turn = startUs + screenMachine::nextBlinkTurnMs(ms) * 1000;
        if (turn < until) until = turn;
    }
    if (pumpHook) pumpHook();
    const int64_t now = monotonicUs();
    int timeoutMs = 0;
    if (until == INT64_MAX)
        timeoutMs = -1;
    else if (until > now)
        timeoutMs = static_cast<int>(std::min<int64_t>((until - now + 999) / 1000, INT_MAX));
    SDL_Event e;
    bool got = timeoutMs == 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    while (got) {
        handleEvent(e);
        got = SDL_PollEvent(&e);
    }
}

}  // namespace

namespace sdl {
void setWindowTitle(const char* t) { title = t; }
void setPumpHook(PumpHook hook) { pumpHook = hook; }
bool windowClosed() { return closing; }

void hideWindow(bool hidden) {
    if (phase() != Phase::active) return;
    if (hidden) {
        releaseEverything();
        SDL_HideWindow(window);
        // Another program may write its trace to the same file meanwhile.
        if (trace) std::fclose(trace);
        trace = nullptr;
        return;
    }
    if (const char* path = std::getenv("GLOZ_SDL_TRACE")) trace = std::fopen(path, "w");
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    shownValid = false;
    setDirty(true);
    repaint = true;
}
}  // namespace sdl

// [SECTION] platform

namespace screenMachine {

void enterHook() { enter(); }
void leaveHook() { leave(); }
void bellHook() {}  // a window has no bell
void restoredTextHook(const char* text, size_t n) { writeAll(text, n); }
void keyReadHook() {}
void catchUpHook() { flush(); }

int keyWaitHook() {
    if (closing) return 27;
    if (phase() != Phase::active) {
        return posix::readKeyByte();  // no window of ours
    }
    // A time limit, so that a controller plugged in meanwhile is found.
    waitEvents(monotonicUs() + 250'000);
    return -1;
}

}  // namespace screenMachine

void posix::waitHook(int64_t until) { waitEvents(until); }

namespace platform {

KeyHandler getKeyHandler() { return keyRecord::target(handler); }

void setKeyHandler(KeyHandler h) { handler = keyRecord::route(h); }

void wantClicks(bool on) {
    clicksWanted = on;
    if (!on) clicks.clear();
}

bool takeClick(int& col, int& row, ClickKind& kind) { return clicks.take(col, row, kind); }

}  // namespace platform
