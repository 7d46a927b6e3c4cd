// The Linux virtual console's raw keyboard: set-1 scan code bytes passed on to the
// game's handler (fake shift pairs dropped), and turned into the menu's character
// codes with the shift, Alt and lock states the bytes imply, as a PC reads them.
#pragma once
#include <cstdint>

namespace term {

class VtKeys {
public:
    struct Result {
        bool toHandler = false;  // byte goes to the hooked handler
        uint8_t byte = 0;
        int chars = 0;  // character codes for the menu: 0, 1 or 2
        uint8_t ch[2] = {};
        bool ctrlC = false;
    };
    // One byte from the keyboard.
    Result feed(uint8_t byte);
    // The lock states the keyboard starts from.
    void setLocks(bool numLock, bool capsLock) {
        numLock_ = numLock;
        caps_ = capsLock;
    }

private:
    bool prefixed_ = false;  // the byte before was 0xE0
    bool shift_[2] = {};
    bool ctrl_ = false;
    bool alt_ = false;
    bool caps_ = false;
    bool numLock_ = false;
};

}  // namespace term
