// The keyboard handler and its hooking.
#include <cstring>

#include "console/console.h"
#include "game/state.h"
#include "platform/platform.h"

namespace {

void clearKeyArrays() {
    std::memset(keyState, 0, sizeof keyState);
    std::memset(keyPressed, 0, sizeof keyPressed);
    std::memset(keyCount, 0, sizeof keyCount);
}

}  // namespace

// keyISR
// One keyboard byte into the key arrays: a make sets the key down and pressed, a
// break sets it up. Prefix bytes 0xE0 and 0xE1 count as breaks of 96 and 97, so
// the grey cursor keys act as the keypad's.
void keyISR(uint8_t byte) {
    rawKey = byte;
    uint8_t k = byte & 0x7F;
    if (byte & 0x80) {
        keyState[k] = 0;
    } else {
        keyState[k] = 1;
        keyPressed[k] = 1;
    }
}

// installKeyISR
// Hooks keyISR once, keeping the handler of before the first install.
void installKeyISR() {
    if (!keyISRinstalled) {
        oldkeyISR = platform::getKeyHandler();
        platform::setKeyHandler(keyISR);
    }
    keyISRinstalled = 1;
    clearKeyArrays();
}

// removeKeyISR
// Puts the system's handler back, if ours is hooked.
void removeKeyISR() {
    if (keyISRinstalled) platform::setKeyHandler(oldkeyISR);
    keyISRinstalled = 0;
    clearKeyArrays();
}
