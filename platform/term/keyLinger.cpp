// The fallback keyboard's inferred releases.
#include "platform/term/keyLinger.h"

#include <algorithm>
#include <climits>

namespace term {

// press
// A first make lingers as a tap; a make of a key still down soon after its last is
// a repeat, and the key lingers a couple of the periods it now repeats at. A key
// that was repeating is carried a moment past another key's make. A key typed
// again too slowly for a repeat, or just after its break, is a second tap.
bool KeyLinger::press(uint8_t scan, int64_t nowUs) {
    const int k = scan & 0x7F;
    for (int o = 1; o < 128; ++o) {
        Held& other = held_[o];
        if (o != k && other.down && other.repeating)
            other.until = std::max(other.until, nowUs + carryUs);
    }
    Held& h = held_[k];
    const int64_t gap = nowUs - h.last;
    h.last = nowUs;
    if (h.makeHeld) return false;  // the second tap's make is still to come
    if (h.down && (h.repeating || gap <= maxRepeatGapUs)) {
        h.repeating = true;
        h.until = nowUs + std::clamp(gap * repeatPeriods, minRepeatLingerUs, maxRepeatLingerUs);
        return true;
    }
    if (h.down || nowUs - h.brokeAt < retapGapUs) {
        if (h.down) h.until = nowUs;
        h.makeHeld = true;
        h.makeAt = (h.down ? nowUs : h.brokeAt) + retapGapUs;
        return false;
    }
    h.down = true;
    h.repeating = false;
    h.until = nowUs + tapLingerUs;
    return true;
}

uint8_t KeyLinger::expire(int64_t nowUs) {
    for (int k = 1; k < 128; ++k) {
        Held& h = held_[k];
        if (h.down && nowUs >= h.until) {
            h.down = false;
            h.brokeAt = nowUs;
            if (h.makeHeld) h.makeAt = std::max(h.makeAt, nowUs + retapGapUs);
            return static_cast<uint8_t>(k | 0x80);
        }
    }
    for (int k = 1; k < 128; ++k) {
        Held& h = held_[k];
        if (h.makeHeld && !h.down && nowUs >= h.makeAt) {
            h.makeHeld = false;
            h.down = true;
            h.repeating = false;
            h.until = nowUs + tapLingerUs;
            return static_cast<uint8_t>(k);
        }
    }
    return 0;
}

int64_t KeyLinger::deadline() const {
    int64_t t = INT64_MAX;
    for (const Held& h : held_) {
        if (h.down) t = std::min(t, h.until);
        if (h.makeHeld && !h.down) t = std::min(t, h.makeAt);
    }
    return t;
}

void KeyLinger::clear() {
    for (Held& h : held_) h = Held{};
}

}  // namespace term
