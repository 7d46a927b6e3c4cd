// The fallback keyboard, for terminals that report typed keys only: each typed key
// is a make, and its break is inferred.
//
// A key typed once stays down for a short moment: long enough that the frame after
// it sees it together with a key typed up to 100 ms before it (Space, then a
// direction), short of the five frames after which the game repeats a held key,
// so that a tap is one step. A hold cannot be told from a tap until the terminal's
// first auto-repeat (250 to 660 ms later); from then on each repeat is a make, and
// the key stays down until the repeats stop, for a couple of repeat periods. The
// keyboard repeats only the last key pressed: a key that was repeating stays down
// a moment after another goes down, since it is likely still held.
#pragma once
#include <cstdint>

namespace term {

class KeyLinger {
public:
    // A key typed once.
    static constexpr int64_t tapLingerUs = 200'000;
    // A repeating key: this many repeat periods, within the bounds below.
    static constexpr int64_t repeatPeriods = 2;
    static constexpr int64_t minRepeatLingerUs = 60'000;
    static constexpr int64_t maxRepeatLingerUs = 90'000;
    // A repeating key when another key goes down.
    static constexpr int64_t carryUs = 80'000;

    // A typed key at nowUs; its make is the caller's to send.
    void press(uint8_t scan, int64_t nowUs);
    // The next key whose break is due by nowUs, forgetting it; 0 when none is due.
    uint8_t expire(int64_t nowUs);
    // When the next break falls due; INT64_MAX if no key is down.
    int64_t deadline() const;
    bool isDown(uint8_t scan) const { return held_[scan & 0x7F].down; }
    // Stops inferring the key's break: its real one will come.
    void forget(uint8_t scan) { held_[scan & 0x7F].down = false; }
    // Forgets every key without breaks (the handler changed).
    void clear();

private:
    struct Held {
        bool down = false;
        bool repeating = false;
        int64_t last = 0;   // the last make
        int64_t until = 0;  // when the break falls due
    };
    Held held_[128];
};

}  // namespace term
