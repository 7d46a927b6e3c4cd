// The web machine: the game in a browser page, compiled to WebAssembly.
//
// Supports: the text screen shown as the VGA picture on the page's canvas, keys
// as PC scan codes from the page's keydown and keyup (and its touch buttons),
// menu characters from the keys' characters, a tick clock from the page's
// performance clock, waits that give the browser its turn (Asyncify) and sleep
// on timers, a turn for the browser every few milliseconds of a game that
// never waits ("All out!"), files kept in the browser's storage, what the
// program does now (menu or game) for the page's touch buttons, and the end of
// a run: the texts written after the screen was given back, handed to the page.
//
// The page (shell.html) owns the listeners, the canvas and the storage; this
// file keeps the platform contract. Each run of the program is a fresh
// instance of the module, so a new start needs no global put back by hand.
//
// [SECTION] page           the calls into the page's script
// [SECTION] state          what the machine holds
// [SECTION] output         flushing the screen to the page
// [SECTION] input          keys, clock and waiting
// [SECTION] platform       the functions of platform.h
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/screenMachine.h"
#include "platform/vga/vgaPicture.h"

namespace {

// [SECTION] page

// The page's script is JavaScript, which the C++ layout would break.
// clang-format off

// Milliseconds since the run started, from the page's monotonic clock.
EM_JS(double, webNowMs, (), { return performance.now() - Module.gloz.startMs; });

// The next key event, or -1: the scan code byte (break = code + 0x80) in the
// low byte, and where the key types a character, 0x10000 plus the character
// in the second byte.
EM_JS(int, webNextKey, (), {
    const q = Module.gloz.keys;
    return q.length ? q.shift() : -1;
});

// Sleeps until ms have passed (never, for a negative ms) or a key comes,
// letting the browser run meanwhile; 0 when a key was already there and it did
// not sleep. A run that the page has left is never woken again: it stays
// asleep until it is collected.
EM_ASYNC_JS(int, webWait, (double ms), {
    const g = Module.gloz;
    if (g.keys.length && !g.left) return 0;
    await new Promise((resolve) => {
        g.wake = resolve;
        if (ms >= 0) g.timer = setTimeout(resolve, ms);
    });
    clearTimeout(g.timer);
    g.wake = null;
    if (g.left) await new Promise(() => {});
    return 1;
});

// The screen as cells (character, attribute) and as the picture, with the
// part of each picture row band that changed: spans[row] = first and last
// changed column + 1, 0 and 0 for none.
EM_JS(void, webShow, (const uint8_t* cells, int cols, const uint8_t* rgba, int width, int height,
                      const uint8_t* spans), {
    Module.gloz.show(HEAPU8.subarray(cells, cells + 25 * 80 * 2), cols,
                     new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height,
                     HEAPU8.subarray(spans, spans + 25 * 2));
});

// Gives the browser one turn through a zero-delay timer, for a game that never
// waits on its own ("All out!"): keys, touch, resizing and the DevTools get in.
// reads is how many clock reads the game made since the last turn. A run that
// the page has left sleeps for good here, as in webWait.
EM_ASYNC_JS(void, webYield, (int reads), {
    const g = Module.gloz;
    g.clockReads += reads;
    ++g.yields;
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (g.left) await new Promise(() => {});
});

EM_JS(void, webBell, (), { Module.gloz.bell(); });

// What the program does now, for the page's touch buttons and its keeping of
// the options: 1 the menu reads its keys, 2 a game has the keyboard, 0 neither.
EM_JS(void, webMode, (int mode), { Module.gloz.setMode(mode); });

// The game has read a new tick from the clock: about one a frame while it plays.
EM_JS(void, webTickSeen, (), { ++Module.gloz.ticksSeen; });

// Stores the files the page keeps (the options) if the game changed them.
EM_JS(void, webKeepFiles, (), { Module.gloz.keepFiles(FS); });

// The run is over: the code and the texts, for the page to show. Then this run
// sleeps for good.
EM_ASYNC_JS(void, webEnd, (int code, const char* text), {
    Module.gloz.keepFiles(FS);
    Module.gloz.end(code, UTF8ToString(text));
    await new Promise(() => {});
});
// clang-format on

// [SECTION] state

using screenMachine::Phase;
using screenMachine::phase;

std::string endText;  // what the page shows when the run is over

// The screen as last shown, and what changed in each row at the last flush.
uint8_t cells[platform::TextScreen::rows][platform::TextScreen::maxCols][2];
uint8_t spans[platform::TextScreen::rows][2];
int shownCols = 0;
int shownCursorX = -1;
int shownCursorY = -1;
int shownCursorShape = -1;
uint8_t picture[vga::pictureWidth * vga::pictureHeight * 4];
// The blink phase the picture shows, and whether anything on it blinks.
vga::Blink shownBlink;
bool blinking = false;

// When the browser last had a turn, and the clock reads made since.
double lastTurnMs = 0;
int readsSinceTurn = 0;
// The longest the game runs without giving the browser a turn: well inside one
// of the browser's frames (16.7 ms at 60 a second), with the timer's own 4 ms.
constexpr double sliceMs = 10;

platform::KeyHandler handler = nullptr;

// [SECTION] output

// flush
// Hands the page the screen as it now is, if it changed (or its blink did),
// with the cells that changed since the last time, so that the page repaints
// only those.
void flush() {
    if (phase() == Phase::restored) return;
    const vga::Blink blink = vga::blinkAt(static_cast<int64_t>(webNowMs()));
    const bool blinkTurned = blinking && blink != shownBlink;
    if (!screenMachine::dirty() && !blinkTurned) return;
    screenMachine::setDirty(false);
    const platform::TextScreen& wanted = screenMachine::wanted();
    // A hidden cursor moves with every write and changes nothing on the picture.
    const bool cursorMoved = wanted.cursorShape() != platform::cursorHidden &&
                             (wanted.cursorX() != shownCursorX || wanted.cursorY() != shownCursorY);
    const bool whole = blinkTurned || cursorMoved || wanted.cols() != shownCols ||
                       wanted.cursorShape() != shownCursorShape;
    bool changed = whole;
    blinking = wanted.cursorShape() != platform::cursorHidden;
    for (int y = 0; y < platform::TextScreen::rows; ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < wanted.cols(); ++x) {
            const platform::Cell c = wanted.at(x, y);
            if (c.attr & 0x80) blinking = true;
            if (cells[y][x][0] == c.ch && cells[y][x][1] == c.attr) continue;
            cells[y][x][0] = c.ch;
            cells[y][x][1] = c.attr;
            if (first < 0) first = x;
            last = x;
        }
        if (whole) {
            first = 0;
            last = wanted.cols() - 1;
        }
        spans[y][0] = static_cast<uint8_t>(first < 0 ? 0 : first);
        spans[y][1] = static_cast<uint8_t>(first < 0 ? 0 : last + 1);
        if (first >= 0) changed = true;
    }
    if (!changed) return;
    shownBlink = blink;
    shownCols = wanted.cols();
    shownCursorX = wanted.cursorX();
    shownCursorY = wanted.cursorY();
    shownCursorShape = wanted.cursorShape();
    vga::drawScreen(wanted, blink, picture);
    webShow(&cells[0][0][0], wanted.cols(), picture, vga::pictureWidth, vga::pictureHeight,
            &spans[0][0]);
}

// [SECTION] input

// A wait has given the browser its turn.
void turnTaken() {
    lastTurnMs = webNowMs();
    readsSinceTurn = 0;
}

// giveTurnIfDue
// A game that polls the clock without waiting gives the browser a turn once its
// slice is used up, with the screen shown as it stands.
void giveTurnIfDue() {
    ++readsSinceTurn;
    if (webNowMs() - lastTurnMs < sliceMs) return;
    flush();
    webYield(readsSinceTurn);
    turnTaken();
}

// pump
// Every key event that has come, to the hooked handler, or as characters to the
// menu's queue: a key without a character as 0 and its scan code.
void pump() {
    for (int e = webNextKey(); e >= 0; e = webNextKey()) {
        const uint8_t byte = static_cast<uint8_t>(e & 0xFF);
        if (handler) {
            handler(byte);
        } else if (!(byte & 0x80)) {
            if (e & 0x10000) {
                screenMachine::queueChar(static_cast<uint8_t>(e >> 8));
            } else {
                screenMachine::queueChar(0);
                screenMachine::queueChar(byte);
            }
        }
    }
}

// Until the blink phases next turn over, with a millisecond to spare for the
// timer's own rounding.
double msToBlinkTurn() {
    const double now = webNowMs();
    return static_cast<double>(screenMachine::nextBlinkTurnMs(static_cast<int64_t>(now))) - now + 1;
}

// The clock's ticks, from the page's milliseconds.
int64_t ticksAt(double ms) { return screenMachine::tickAtUs(static_cast<int64_t>(ms * 1000)); }
double msOfTick(int64_t tick) { return static_cast<double>(screenMachine::usOfTick(tick)) / 1000; }

}  // namespace

// [SECTION] platform

namespace screenMachine {

void enterHook() { setPhase(Phase::active); }
void leaveHook() { setPhase(Phase::restored); }
void bellHook() {
    if (phase() != Phase::restored) webBell();
}
// Console text after the screen was given back, line by line to the end texts.
void restoredTextHook(const char* text, size_t n) { endText.append(text, n); }

// Only the menu reads its keys this way.
void keyReadHook() {
    webKeepFiles();
    webMode(1);
}

void catchUpHook() {
    flush();
    pump();
}

int keyWaitHook() {
    if (webWait(blinking ? msToBlinkTurn() : -1)) turnTaken();
    return -1;
}

}  // namespace screenMachine

namespace platform {

KeyHandler getKeyHandler() { return handler; }

void setKeyHandler(KeyHandler h) {
    // The menu has just saved its options when a game hooks the keyboard.
    webKeepFiles();
    handler = h;
    webMode(h ? 2 : 0);
}

// The screen is shown at the next wait or turn, not at every read: a game at
// "All out!" reads the clock thousands of times between two of the browser's
// frames, and only the last picture of them could be seen.
int32_t clockTicks() {
    giveTurnIfDue();
    pump();
    const double now = webNowMs();
    static int64_t lastTick = -1;
    const int64_t tick = ticksAt(now);
    if (tick != lastTick) webTickSeen();
    lastTick = tick;
    return static_cast<int32_t>(tick);
}

void idle() {
    flush();
    const double now = webNowMs();
    if (webWait(msOfTick(ticksAt(now) + 1) - now)) turnTaken();
    pump();
}

void delay(unsigned ms) {
    flush();
    const double until = webNowMs() + ms;
    for (double now = webNowMs(); now < until; now = webNowMs()) {
        if (webWait(until - now)) turnTaken();
        pump();
        flush();
    }
}

void writeStdout(const char* text) {
    screenMachine::flushRestoredLines();
    endText += text;
}

[[noreturn]] void exitProgram(int code) {
    screenMachine::flushRestoredLines();
    webEnd(code, endText.c_str());
    __builtin_unreachable();
}

}  // namespace platform
