// The fallback keyboard, for terminals that report typed keys only: each typed key
// is a make, and its break is inferred once the keyboard's auto-repeat stops.
#pragma once
#include <cstdint>

namespace term {

class KeyLinger {
public:
    // Before the first repeat: the longest initial repeat delay keyboards use.
    static constexpr int64_t firstLingerUs = 600'000;
    // After a repeat: this many repeat periods, within the bounds below.
    static constexpr int64_t repeatPeriods = 3;
    static constexpr int64_t minLingerUs = 150'000;
    static constexpr int64_t maxLingerUs = 600'000;

    // A typed key at nowUs; its make is the caller's to send.
    void press(uint8_t scan, int64_t nowUs);
    // The next key whose break is due by nowUs, forgetting it; 0 when none is due.
    uint8_t expire(int64_t nowUs);
    // When the next break falls due; INT64_MAX if no key is down.
    int64_t deadline() const;
    bool isDown(uint8_t scan) const { return held_[scan & 0x7F].down; }
    // Forgets every key without breaks (the handler changed).
    void clear();

private:
    struct Held {
        bool down = false;
        int64_t last = 0;    // the last make
        int64_t linger = 0;  // how long after it the key counts as down
    };
    Held held_[128];
};

}  // namespace term
