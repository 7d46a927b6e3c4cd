/*
 * Holds one text screen, a phase and a queue of characters, and carries out the game's screen
 * calls on them. Drawing marks the screen changed for the machine's hooks to show later, and
 * getch() empties the queue that the machine fills. Once the phase is restored, written text also
 * goes out as lines.
 */
#include "platform/screenMachine.h"

#include "platform/platform.h"
#include "platform/restoredLines.h"

namespace screenMachine {

namespace {

platform::TextScreen screen;
bool changed = true;
Phase current = Phase::untouched;
platform::RestoredLines restoredLines{restoredTextHook};

uint8_t charQueue[64];
size_t charHead = 0;
size_t charCount = 0;

// Whatever moves or clears the screen ends the line begun after it was given back.
void endRestoredLine() {
    if (current == Phase::restored) restoredLines.flush();
}

}  // namespace

Phase phase() { return current; }
void setPhase(Phase p) { current = p; }
const platform::TextScreen& wanted() { return screen; }
bool dirty() { return changed; }
void setDirty(bool on) { changed = on; }

bool queueChar(uint8_t c) {
    if (charCount == sizeof charQueue) return false;
    // The free slot after the newest character, wrapping: head 62 with 3 waiting gives 65 % 64 =
    // 1.
    charQueue[(charHead + charCount) % sizeof charQueue] = c;
    ++charCount;
    return true;
}

void flushRestoredLines() { restoredLines.flush(); }

void reset() {
    screen = platform::TextScreen{};
    changed = true;
    current = Phase::untouched;
    // A fresh object drops a line still pending instead of sending it.
    restoredLines = platform::RestoredLines{restoredTextHook};
    charHead = 0;
    charCount = 0;
}

}  // namespace screenMachine

namespace platform {

using namespace screenMachine;

void textmode(int mode) {
    // Must precede enterHook(), which sets the phase to active: from then on a line begun would
    // stay pending.
    endRestoredLine();
    screen.setMode(mode);
    changed = true;
    const bool columns40 = mode == textModeC40 || mode == 0;
    if (columns40 && current != Phase::active)
        enterHook();
    else if (!columns40)
        leaveHook();
}

void setCursorType(int shape) {
    screen.setCursorShape(shape);
    changed = true;
}

void textattr(uint8_t attr) { screen.setAttr(attr); }

void gotoxy(int x, int y) {
    endRestoredLine();
    screen.gotoxy(x, y);
    changed = true;
}

void putch(uint8_t c) {
    // The text screen below takes the character as well, so wherex() and wherey() keep following
    // the text.
    if (current == Phase::restored) restoredLines.put(c);
    if (screen.putch(c)) bellHook();
    changed = true;
}

void cputs(const char* s) {
    while (*s) putch(static_cast<uint8_t>(*s++));
}

void clrscr() {
    endRestoredLine();
    screen.clear();
    changed = true;
}

void clreol() {
    screen.clearToEol();
    changed = true;
}

int screenColumns() { return screen.cols(); }
int wherex() { return screen.cursorX() + 1; }
int wherey() { return screen.cursorY() + 1; }

int getch() {
    keyReadHook();
    for (;;) {
        catchUpHook();
        if (charCount > 0) {
            const uint8_t c = charQueue[charHead];
            charHead = (charHead + 1) % sizeof charQueue;
            --charCount;
            return c;
        }
        // A character from the hook bypasses the queue; -1 goes round again, catching up before
        // the next look.
        if (const int c = keyWaitHook(); c >= 0) return c;
    }
}

}  // namespace platform
