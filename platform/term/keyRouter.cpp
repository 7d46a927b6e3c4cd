// Decoded keys to the handler's bytes or the menu's characters.
#include "platform/term/keyRouter.h"

namespace term {

namespace {

bool isModifierKey(uint8_t scan) {
    switch (scan) {
    case 29:
    case 42:
    case 54:
    case 56:
    case 58:
    case 69:
    case 70: return true;
    default: return false;
    }
}

}  // namespace

// typed
// A key the terminal typed, with no release to follow: its make, unless it is a
// second tap, whose break goes first and whose make comes a moment later.
void KeyRouter::typed(uint8_t scan, int64_t nowUs, const Outputs& out) {
    if (linger_.press(scan, nowUs)) out.byte(scan);
    expire(nowUs, out);
}

void KeyRouter::expire(int64_t nowUs, const Outputs& out) {
    while (uint8_t b = linger_.expire(nowUs)) out.byte(b);
}

KeyRouter::Action KeyRouter::route(const Input& in, bool releases, int64_t nowUs,
                                   const Outputs& out) {
    if (in.ctrlC && in.kind != KeyKind::release) return Action::quit;
    // The terminal is raw, so the stop key is ours to honour.
    if (in.ctrlZ) return in.kind == KeyKind::press ? Action::stop : Action::none;
    if (out.byte && releases) {
        // A key in a form that may not be the protocol's gets no release we can
        // count on: a tap, as in the fallback, until the terminal shows that its
        // bare presses are followed by their own events.
        const uint8_t k = in.scan & 0x7F;
        const bool guessed =
            in.form == KeyForm::plain || (in.form == KeyForm::bare && !bareConfirmed_);
        if (guessed && in.kind != KeyKind::release) {
            typed(in.scan, nowUs, out);
            if (in.form == KeyForm::bare) barePressed_[k] = true;
            return Action::none;
        }
        if (in.form == KeyForm::coded && barePressed_[k]) bareConfirmed_ = true;
        barePressed_[k] = false;
        linger_.forget(in.scan);  // its own release is coming
        out.byte(in.kind == KeyKind::release ? static_cast<uint8_t>(in.scan | 0x80) : in.scan);
    } else if (out.byte) {
        if (in.kind != KeyKind::release) typed(in.scan, nowUs, out);
    } else if (in.kind != KeyKind::release) {
        if (in.ch == 0 && isModifierKey(in.scan)) return Action::none;
        if (in.ch != 0) {
            out.menuChar(in.ch);
        } else {
            out.menuChar(0);
            out.menuChar(in.scan);
        }
    }
    return Action::none;
}

}  // namespace term
