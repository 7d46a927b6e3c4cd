// The fallback keyboard's inferred releases.
#include "platform/term/keyLinger.h"

#include <algorithm>
#include <climits>

namespace term {

// press
// A first make lingers as a tap; a make of a key still down is a repeat, and the
// key lingers a couple of the periods it now repeats at. A key that was repeating
// is carried a moment past another key's make.
void KeyLinger::press(uint8_t scan, int64_t nowUs) {
    const int k = scan & 0x7F;
    for (int o = 1; o < 128; ++o) {
        Held& other = held_[o];
        if (o != k && other.down && other.repeating)
            other.until = std::max(other.until, nowUs + carryUs);
    }
    Held& h = held_[k];
    if (h.down) {
        h.repeating = true;
        h.until = nowUs + std::clamp((nowUs - h.last) * repeatPeriods, minRepeatLingerUs,
                                     maxRepeatLingerUs);
    } else {
        h.down = true;
        h.repeating = false;
        h.until = nowUs + tapLingerUs;
    }
    h.last = nowUs;
}

uint8_t KeyLinger::expire(int64_t nowUs) {
    for (int k = 1; k < 128; ++k) {
        Held& h = held_[k];
        if (h.down && nowUs >= h.until) {
            h.down = false;
            return static_cast<uint8_t>(k);
        }
    }
    return 0;
}

int64_t KeyLinger::deadline() const {
    int64_t t = INT64_MAX;
    for (const Held& h : held_)
        if (h.down) t = std::min(t, h.until);
    return t;
}

void KeyLinger::clear() {
    for (Held& h : held_) h.down = false;
}

}  // namespace term
