// Where the terminal's decoded keys go: to the hooked handler as PC makes and
// breaks, or to the menu as characters.
//
// With a handler hooked, a terminal that speaks the keyboard protocol sends
// each key's release, and its presses and releases go out as they come. A key
// that may not have come from the protocol (a typed byte, or a bare form such
// as ESC [ C, until the terminal shows that it follows those with its own
// events) gets no release to count on: it is a tap, its break inferred
// (KeyLinger), as on a terminal without the protocol. Without a handler each
// press is the menu's character, or 0 and its scan code for a key without one;
// Shift, Ctrl, Alt and the locks alone type nothing.
#pragma once
#include <cstdint>

#include "platform/term/keyDecoder.h"
#include "platform/term/keyLinger.h"

namespace term {

class KeyRouter {
public:
    // Where keys go; byte is nullptr while no handler is hooked.
    struct Outputs {
        void (*byte)(uint8_t b) = nullptr;
        void (*menuChar)(uint8_t c) = nullptr;
    };
    // What a key asks of the machine besides: Ctrl-C ends the program, Ctrl-Z
    // stops the job.
    enum class Action { none, quit, stop };

    // One decoded key (in.type == Input::key) at nowUs; releases: whether the
    // terminal speaks the keyboard protocol.
    Action route(const Input& in, bool releases, int64_t nowUs, const Outputs& out);
    // The inferred breaks and held-back makes due by nowUs, to out.byte.
    void expire(int64_t nowUs, const Outputs& out);
    // When expire() next has something to do; INT64_MAX if never.
    int64_t deadline() const { return linger_.deadline(); }
    // Forgets the keys whose breaks were to be inferred (the handler changed).
    void clear() { linger_.clear(); }

private:
    void typed(uint8_t scan, int64_t nowUs, const Outputs& out);

    KeyLinger linger_;
    // Whether the terminal has followed a bare press with an event of its own;
    // the keys pressed in the bare form, not yet confirmed.
    bool bareConfirmed_ = false;
    bool barePressed_[128] = {};
};

}  // namespace term
