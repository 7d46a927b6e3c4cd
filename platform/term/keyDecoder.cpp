// Terminal input bytes to PC keys: US keyboard tables, legacy sequences, the
// progressive keyboard protocol, and probe replies wherever they turn up.
#include "platform/term/keyDecoder.h"

#include <climits>
#include <cstring>

namespace term {

namespace {

// Scan codes set 1 of the unshifted US keyboard characters.
struct AsciiKey {
    char c;
    char shifted;
    uint8_t scan;
};
constexpr AsciiKey usKeys[] = {
    {'1', '!', 2},  {'2', '@', 3},   {'3', '#', 4},  {'4', '$', 5},  {'5', '%', 6},
    {'6', '^', 7},  {'7', '&', 8},   {'8', '*', 9},  {'9', '(', 10}, {'0', ')', 11},
    {'-', '_', 12}, {'=', '+', 13},  {'q', 'Q', 16}, {'w', 'W', 17}, {'e', 'E', 18},
    {'r', 'R', 19}, {'t', 'T', 20},  {'y', 'Y', 21}, {'u', 'U', 22}, {'i', 'I', 23},
    {'o', 'O', 24}, {'p', 'P', 25},  {'[', '{', 26}, {']', '}', 27}, {'a', 'A', 30},
    {'s', 'S', 31}, {'d', 'D', 32},  {'f', 'F', 33}, {'g', 'G', 34}, {'h', 'H', 35},
    {'j', 'J', 36}, {'k', 'K', 37},  {'l', 'L', 38}, {';', ':', 39}, {'\'', '"', 40},
    {'`', '~', 41}, {'\\', '|', 43}, {'z', 'Z', 44}, {'x', 'X', 45}, {'c', 'C', 46},
    {'v', 'V', 47}, {'b', 'B', 48},  {'n', 'N', 49}, {'m', 'M', 50}, {',', '<', 51},
    {'.', '>', 52}, {'/', '?', 53},  {' ', ' ', 57},
};

constexpr uint8_t scanEsc = 1;
constexpr uint8_t scanBackspace = 14;
constexpr uint8_t scanTab = 15;
constexpr uint8_t scanEnter = 28;

// Scan codes of the CSI number ~ keys (Home, Insert, Delete, End, pages, F-keys).
uint8_t scanOfTildeNumber(uint32_t n) {
    switch (n) {
    case 1:
    case 7: return 71;  // Home
    case 2: return 82;  // Insert
    case 3: return 83;  // Delete
    case 4:
    case 8: return 79;   // End
    case 5: return 73;   // Page Up
    case 6: return 81;   // Page Down
    case 11: return 59;  // F1 to F5
    case 12: return 60;
    case 13: return 61;
    case 14: return 62;
    case 15: return 63;
    case 17: return 64;  // F6 to F10
    case 18: return 65;
    case 19: return 66;
    case 20: return 67;
    case 21: return 68;
    case 23: return 87;  // F11, F12
    case 24: return 88;
    default: return 0;
    }
}

// Scan codes of the keys a CSI or SS3 sequence names by its final byte.
uint8_t scanOfFinal(uint8_t final) {
    switch (final) {
    case 'A': return 72;  // Up
    case 'B': return 80;  // Down
    case 'C': return 77;  // Right
    case 'D': return 75;  // Left
    case 'E': return 76;  // keypad 5
    case 'F': return 79;  // End
    case 'H': return 71;  // Home
    case 'P': return 59;  // F1 to F4
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: return 0;
    }
}

// Fields of a CSI parameter string: up to 4 fields of up to 3 ':' parts; 0 when absent.
struct Params {
    uint32_t v[4][3] = {};
    bool given[4][3] = {};
};

Params parseParams(const char* s, size_t n) {
    Params p;
    size_t field = 0;
    size_t part = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            if (field < 4 && part < 3) {
                uint32_t& v = p.v[field][part];
                if (v < 10'000'000) v = v * 10 + static_cast<uint32_t>(c - '0');
                p.given[field][part] = true;
            }
        } else if (c == ';') {
            ++field;
            part = 0;
        } else if (c == ':') {
            ++part;
        }
    }
    return p;
}

bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The character of a protocol keypad key: Enter and the operators always, the
// digits and the point with Num Lock on (without it they are cursor keys).
uint8_t keypadChar(uint32_t code, bool numLock) {
    if (code >= 57399 && code <= 57409)
        return numLock ? static_cast<uint8_t>("0123456789."[code - 57399]) : 0;
    switch (code) {
    case 57410: return '/';
    case 57411: return '*';
    case 57412: return '-';
    case 57413: return '+';
    case 57414: return 13;
    default: return 0;
    }
}

}  // namespace

// scanOfAscii
// The key that types a 7-bit byte on a US keyboard, shifted, controlled or not.
uint8_t scanOfAscii(uint8_t c) {
    switch (c) {
    case 8:
    case 127: return scanBackspace;
    case 9: return scanTab;
    case 10:
    case 13: return scanEnter;
    case 27: return scanEsc;
    default: break;
    }
    if (c >= 1 && c <= 26) c = static_cast<uint8_t>('a' + c - 1);  // Ctrl and a letter
    for (const auto& k : usKeys)
        if (k.c == static_cast<char>(c) || k.shifted == static_cast<char>(c)) return k.scan;
    return 0;
}

// shiftedAscii
// What Shift makes of an unshifted US character.
uint8_t shiftedAscii(uint8_t c) {
    for (const auto& k : usKeys)
        if (k.c == static_cast<char>(c)) return static_cast<uint8_t>(k.shifted);
    return c;
}

// scanOfKeyCode
// A protocol key code: text keys by their character, functional keys by number.
uint8_t scanOfKeyCode(uint32_t code) {
    if (code < 128) return scanOfAscii(static_cast<uint8_t>(code));
    switch (code) {
    case 57358: return 58;  // Caps Lock
    case 57359: return 70;  // Scroll Lock
    case 57360: return 69;  // Num Lock
    case 57364: return 59;  // F1 to F12 as code points
    case 57365: return 60;
    case 57366: return 61;
    case 57367: return 62;
    case 57368: return 63;
    case 57369: return 64;
    case 57370: return 65;
    case 57371: return 66;
    case 57372: return 67;
    case 57373: return 68;
    case 57374: return 87;
    case 57375: return 88;
    case 57399: return 82;  // keypad 0 to 9
    case 57400: return 79;
    case 57401: return 80;
    case 57402: return 81;
    case 57403: return 75;
    case 57404: return 76;
    case 57405: return 77;
    case 57406: return 71;
    case 57407: return 72;
    case 57408: return 73;
    case 57409: return 83;  // keypad decimal
    case 57410: return 53;  // keypad /
    case 57411: return 55;  // keypad *
    case 57412: return 74;  // keypad -
    case 57413: return 78;  // keypad +
    case 57414: return scanEnter;
    case 57417: return 75;  // keypad arrows, pages, Home, End, Insert, Delete
    case 57418: return 77;
    case 57419: return 72;
    case 57420: return 80;
    case 57421: return 73;
    case 57422: return 81;
    case 57423: return 71;
    case 57424: return 79;
    case 57425: return 82;
    case 57426: return 83;
    case 57427: return 76;
    case 57441: return 42;  // left Shift, Control, Alt
    case 57442: return 29;
    case 57443: return 56;
    case 57447: return 54;  // right Shift, Control, Alt
    case 57448: return 29;
    case 57449: return 56;
    default: return 0;
    }
}

void KeyDecoder::push(const Input& in) {
    if (count_ == queueSize) return;  // nobody reads: drop rather than grow
    queue_[(head_ + count_) % queueSize] = in;
    ++count_;
}

void KeyDecoder::pushKey(uint8_t scan, uint8_t ch, KeyKind kind, bool ctrlC, KeyForm form) {
    if (scan == 0 && !ctrlC) return;
    Input in;
    in.type = Input::key;
    in.kind = kind;
    in.form = form;
    in.scan = scan;
    in.ch = ch;
    in.ctrlC = ctrlC;
    push(in);
}

bool KeyDecoder::next(Input& out) {
    if (count_ == 0) return false;
    out = queue_[head_];
    head_ = (head_ + 1) % queueSize;
    --count_;
    return true;
}

// plainByte
// A byte outside any sequence: a typed character or a control key.
void KeyDecoder::plainByte(uint8_t c) {
    if (c >= 0x80) return;  // the rest of a UTF-8 character no key of ours types
    uint8_t ch = c;
    if (c == 127) ch = 8;  // the PC's Backspace
    if (c == 10) ch = 13;  // both line ends are Enter
    pushKey(scanOfAscii(c), ch, KeyKind::press, c == 3);
    if (c == 26 && count_ > 0) queue_[(head_ + count_ - 1) % queueSize].ctrlZ = true;
}

// pasted
// A byte of a bracketed paste: dropped, watching for the paste's end.
void KeyDecoder::pasted(uint8_t byte, int64_t nowUs) {
    static constexpr char end[] = "\x1b[201~";
    pasteAt_ = nowUs;
    if (byte == static_cast<uint8_t>(end[pasteEndSeen_])) {
        if (++pasteEndSeen_ == sizeof end - 1) {
            pasting_ = false;
            pasteEndSeen_ = 0;
        }
    } else {
        pasteEndSeen_ = byte == 0x1B ? 1 : 0;
    }
}

void KeyDecoder::feed(uint8_t byte, int64_t nowUs) {
    poll(nowUs);
    if (pasting_) {
        pasted(byte, nowUs);
        return;
    }
    switch (state_) {
    case State::ground:
        if (byte == 0x1B) {
            state_ = State::esc;
            escAt_ = nowUs;
        } else {
            plainByte(byte);
        }
        return;
    case State::esc:
        if (byte == '[') {
            state_ = State::csi;
            seqLen_ = 0;
            seqOverflow_ = false;
        } else if (byte == 'O') {
            state_ = State::ss3;
            seqLen_ = 0;
        } else if (byte == 0x1B) {
            pushKey(scanEsc, 27);  // Esc typed twice
            escAt_ = nowUs;
        } else {
            // Alt and a key: the key alone.
            state_ = State::ground;
            plainByte(byte);
        }
        return;
    case State::csi:
        if (byte == '[' && seqLen_ == 0) {
            state_ = State::linuxFn;
        } else if (byte >= 0x20 && byte <= 0x3F) {
            if (seqLen_ < sizeof seq_)
                seq_[seqLen_++] = static_cast<char>(byte);
            else
                seqOverflow_ = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            state_ = State::ground;
            if (!seqOverflow_) finishCsi(byte);
        } else if (byte == 0x1B) {
            state_ = State::esc;
            escAt_ = nowUs;
        } else {
            state_ = State::ground;  // a broken sequence is dropped
        }
        return;
    case State::ss3:
        // A modifier written into the sequence (ESC O 5 q) leaves the key as it is.
        if (byte >= '0' && byte <= ';' && seqLen_ < sizeof seq_) {
            ++seqLen_;
            return;
        }
        state_ = State::ground;
        finishSs3(byte);
        return;
    case State::linuxFn:
        // The Linux console's F1 to F5: ESC [ [ A to E.
        state_ = State::ground;
        if (byte >= 'A' && byte <= 'E') pushKey(static_cast<uint8_t>(59 + byte - 'A'), 0);
        return;
    case State::x10Mouse:
        // ESC [ M and three bytes, each 32 more than the button, column and row.
        x10_[x10Len_++] = byte;
        if (x10Len_ < 3) return;
        state_ = State::ground;
        if (x10_[0] >= 32 && x10_[1] > 32 && x10_[2] > 32)
            mouseReport(x10_[0] - 32u, x10_[1] - 32u, x10_[2] - 32u);
        return;
    }
}

void KeyDecoder::poll(int64_t nowUs) {
    if (pasting_ && nowUs - pasteAt_ >= pasteTimeoutUs) {
        pasting_ = false;
        pasteEndSeen_ = 0;
    }
    if (state_ == State::ground || nowUs - escAt_ < escTimeoutUs) return;
    // Nothing followed in time: a lone ESC is the Esc key; a cut sequence is dropped.
    if (state_ == State::esc) pushKey(scanEsc, 27);
    state_ = State::ground;
}

int64_t KeyDecoder::deadline() const {
    if (pasting_) return pasteAt_ + pasteTimeoutUs;
    return state_ == State::ground ? INT64_MAX : escAt_ + escTimeoutUs;
}

// finishSs3
// ESC O and a letter: cursor and function keys in application mode, and the
// keypad's keys in application keypad mode, which the terminal tells from the
// main keys: keypad 6 is the PC's keypad 6 (its Right), with its digit.
void KeyDecoder::finishSs3(uint8_t final) {
    if (final == 'M') {
        pushKey(scanEnter, 13);
        return;
    }
    if (final >= 'p' && final <= 'y') {
        static constexpr uint8_t digitScans[] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
        pushKey(digitScans[final - 'p'], static_cast<uint8_t>('0' + (final - 'p')));
        return;
    }
    switch (final) {
    case 'n': pushKey(83, '.'); return;  // keypad point
    case 'o': pushKey(53, '/'); return;
    case 'j': pushKey(55, '*'); return;
    case 'm': pushKey(74, '-'); return;
    case 'k': pushKey(78, '+'); return;
    default: pushKey(scanOfFinal(final), 0); return;
    }
}

// finishCsi
// A whole CSI sequence: a key event, or a reply to one of our probes.
void KeyDecoder::finishCsi(uint8_t final) {
    if (seqLen_ > 0 && seq_[0] == '?') {
        Params p = parseParams(seq_ + 1, seqLen_ - 1);
        Input in;
        if (final == 'u') {
            in.type = Input::keyboardFlags;
            in.value = static_cast<int>(p.v[0][0]);
            push(in);
        } else if (final == 'c') {
            in.type = Input::deviceAttributes;
            push(in);
        } else if (final == 'y' && std::memchr(seq_, '$', seqLen_) && p.v[0][0] == 2026) {
            in.type = Input::syncMode;
            in.value = static_cast<int>(p.v[1][0]);
            push(in);
        }
        return;
    }
    if (seqLen_ > 0 && seq_[0] == '<') {
        // A mouse report in the SGR form: button ; column ; row, M for a press.
        Params p = parseParams(seq_ + 1, seqLen_ - 1);
        if (final == 'M') mouseReport(p.v[0][0], p.v[1][0], p.v[2][0]);
        return;
    }
    if (seqLen_ == 0 && final == 'M') {
        // The old form of a mouse report: its bytes follow, whatever they are.
        state_ = State::x10Mouse;
        x10Len_ = 0;
        return;
    }
    if (seqLen_ > 0 && (seq_[0] < '0' || seq_[0] > ';')) return;  // other private replies
    for (size_t i = 0; i < seqLen_; ++i)
        if (seq_[i] < 0x30) return;  // intermediates: no key of ours

    Params p = parseParams(seq_, seqLen_);
    int mods = p.given[1][0] ? static_cast<int>(p.v[1][0]) : 1;
    int event = p.given[1][1] ? static_cast<int>(p.v[1][1]) : 1;
    if (final == 'u') {
        keyEvent(p.v[0][0], p.given[0][1] ? p.v[0][1] : 0, mods, event);
        return;
    }
    if (final == '~' && p.v[0][0] == 200) {
        pasting_ = true;  // a bracketed paste: text, not keys
        pasteAt_ = escAt_;
        pasteEndSeen_ = 0;
        return;
    }
    const KeyKind kind = event == 3   ? KeyKind::release
                         : event == 2 ? KeyKind::repeat
                                      : KeyKind::press;
    const KeyForm form = p.given[1][1] ? KeyForm::coded : KeyForm::bare;
    const uint8_t scan = final == '~' ? scanOfTildeNumber(p.v[0][0]) : scanOfFinal(final);
    pushKey(scan, 0, kind, false, form);
}

// mouseReport
// A press of the main button, held with Shift, Alt or Ctrl or not, is a click,
// a move with it held a drag, a press of the right button a pick; other
// buttons, the wheel, releases and plain moves are not.
void KeyDecoder::mouseReport(uint32_t button, uint32_t x, uint32_t y) {
    if (x == 0 || y == 0 || x > 9999 || y > 9999) return;
    const uint32_t b = button & ~uint32_t{4 | 8 | 16};
    platform::ClickKind kind;
    if (b == 0)
        kind = platform::ClickKind::press;
    else if (b == 32)
        kind = platform::ClickKind::drag;
    else if (b == 2)
        kind = platform::ClickKind::pick;
    else
        return;
    Input in;
    in.type = Input::click;
    in.clickKind = kind;
    in.x = static_cast<int>(x);
    in.y = static_cast<int>(y);
    push(in);
}

// keyEvent
// A protocol key code with its modifiers and event type.
void KeyDecoder::keyEvent(uint32_t code, uint32_t shifted, int mods, int event) {
    int bits = mods > 0 ? mods - 1 : 0;
    bool shift = bits & 1;
    bool alt = bits & 2;
    bool ctrl = bits & 4;
    bool caps = bits & 64;
    bool numLock = bits & 128;
    KeyKind kind = event == 3 ? KeyKind::release : event == 2 ? KeyKind::repeat : KeyKind::press;
    // Some terminals send the shifted letter as the code: fold it back.
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    uint8_t scan = scanOfKeyCode(code);
    uint8_t ch = 0;
    if (code < 128) {
        uint8_t base = static_cast<uint8_t>(code);
        ch = base;
        if (base == 127) ch = 8;
        if (ctrl && isLetter(base)) {
            ch = static_cast<uint8_t>(base & 0x1F);
        } else if (shift) {
            ch =
                (shifted > 0 && shifted < 128) ? static_cast<uint8_t>(shifted) : shiftedAscii(base);
        }
        if (caps && isLetter(ch) && !ctrl) ch ^= 0x20;
    } else {
        ch = keypadChar(code, numLock);
    }
    // Alt and a key is a key without a character, as a PC reads it.
    if (alt) ch = 0;
    pushKey(scan, ch, kind, ctrl && code == 'c', KeyForm::coded);
    if (ctrl && code == 'z' && count_ > 0) queue_[(head_ + count_ - 1) % queueSize].ctrlZ = true;
}

}  // namespace term
