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
//
// A key typed again while its tap still lingers, slower than any keyboard repeats,
// or just after its break, is a second tap: the game must see it go up between the
// two, or quick taps would add up to a hold and walk on. Its break goes out at once
// and its make a short gap later.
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
    // Makes further apart than this are taps, not a keyboard's repeats.
    static constexpr int64_t maxRepeatGapUs = 60'000;
    // Between a second tap's break and its make: longer than a frame of the game.
    static constexpr int64_t retapGapUs = 60'000;

    // A typed key at nowUs: whether its make is the caller's to send now; if not,
    // expire() gives it later.
    bool press(uint8_t scan, int64_t nowUs);
    // The next key byte due by nowUs: a break (scan | 0x80) before a held-back
    // make; 0 when none is due.
    uint8_t expire(int64_t nowUs);
    // When the next break or held-back make falls due; INT64_MAX if none.
    int64_t deadline() const;
    bool isDown(uint8_t scan) const { return held_[scan & 0x7F].down; }
    // Stops inferring the key's break: its real one will come.
    void forget(uint8_t scan) { held_[scan & 0x7F] = Held{}; }
    // Forgets every key without breaks (the handler changed).
    void clear();

private:
    struct Held {
        bool down = false;
        bool repeating = false;
        bool makeHeld = false;            // a second tap's make, not yet given
        int64_t last = 0;                 // the last typed make
        int64_t until = 0;                // when the break falls due
        int64_t makeAt = 0;               // when the held-back make falls due
        int64_t brokeAt = INT64_MIN / 2;  // when the last inferred break went out
    };
    Held held_[128];
};

}  // namespace term
