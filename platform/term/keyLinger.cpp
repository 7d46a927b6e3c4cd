// The fallback keyboard's inferred releases.
#include "platform/term/keyLinger.h"

#include <algorithm>
#include <climits>

namespace term {

// press
// A first make starts the long wait for a repeat; a repeat shortens the wait to
// a few of the periods the keyboard is now repeating at.
void KeyLinger::press(uint8_t scan, int64_t nowUs) {
    Held& h = held_[scan & 0x7F];
    if (h.down) {
        h.linger = std::clamp((nowUs - h.last) * repeatPeriods, minLingerUs, maxLingerUs);
    } else {
        h.down = true;
        h.linger = firstLingerUs;
    }
    h.last = nowUs;
}

uint8_t KeyLinger::expire(int64_t nowUs) {
    for (int k = 1; k < 128; ++k) {
        Held& h = held_[k];
        if (h.down && nowUs >= h.last + h.linger) {
            h.down = false;
            return static_cast<uint8_t>(k);
        }
    }
    return 0;
}

int64_t KeyLinger::deadline() const {
    int64_t t = INT64_MAX;
    for (const Held& h : held_)
        if (h.down) t = std::min(t, h.last + h.linger);
    return t;
}

void KeyLinger::clear() {
    for (Held& h : held_) h.down = false;
}

}  // namespace term
