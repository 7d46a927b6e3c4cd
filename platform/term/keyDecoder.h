// Terminal input bytes to PC keys: plain bytes, CSI and SS3 sequences, the
// progressive keyboard protocol's press / repeat / release events, a lone Esc told
// from a sequence by a timeout, and the terminal's replies to our probes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pointer.h"

namespace term {

enum class KeyKind : uint8_t { press, repeat, release };

// How a key event was written. Only a coded one is sure to come from the keyboard
// protocol; a bare one (an arrow as ESC [ C, a Delete as ESC [ 3 ~) is how a press
// looks both with the protocol and without; a plain one (a typed byte, ESC O and
// a letter) never comes from the protocol, so its release never will.
enum class KeyForm : uint8_t { coded, bare, plain };

// One decoded item of terminal input.
struct Input {
    enum Type : uint8_t {
        key,               // a key event
        keyboardFlags,     // CSI ? flags u: the terminal speaks the keyboard protocol
        deviceAttributes,  // CSI ? ... c: primary device attributes
        syncMode,          // CSI ? 2026 ; value $ y: synchronized output status
        click,             // a click of the mouse (see clickKind), at x, y
    };
    Type type = key;
    KeyKind kind = KeyKind::press;
    KeyForm form = KeyForm::coded;
    uint8_t scan = 0;    // PC scan code set 1, 1 to 127
    uint8_t ch = 0;      // the menu's character code; 0 for a key without one
    bool ctrlC = false;  // Ctrl-C, whatever the mode
    bool ctrlZ = false;  // Ctrl-Z: the player wants the shell for a while
    int value = 0;       // flags of keyboardFlags, status of syncMode
    platform::ClickKind clickKind = platform::ClickKind::press;
    int x = 0;  // click: the terminal's 1-based column and row
    int y = 0;
};

// Scan code and unshifted character of a US keyboard for a 7-bit byte; 0 scan
// when no key types it.
uint8_t scanOfAscii(uint8_t c);

// Scan code of a progressive-protocol key code (already folded to lower case);
// 0 when the game's keyboard has no such key.
uint8_t scanOfKeyCode(uint32_t code);

// The character a US keyboard types for an unshifted one with Shift held.
uint8_t shiftedAscii(uint8_t c);

class KeyDecoder {
public:
    static constexpr int64_t escTimeoutUs = 50'000;
    // A bracketed paste is dropped whole; one whose end never comes ends after
    // this long without input.
    static constexpr int64_t pasteTimeoutUs = 500'000;

    // One input byte, read at nowUs (microseconds, any monotonic origin).
    void feed(uint8_t byte, int64_t nowUs);
    // Lets the lone-Esc timeout act; call at every poll.
    void poll(int64_t nowUs);
    // When poll() next has something to do; INT64_MAX if never.
    int64_t deadline() const;
    // The next decoded item; false when none is waiting.
    bool next(Input& out);

private:
    void push(const Input& in);
    void pushKey(uint8_t scan, uint8_t ch, KeyKind kind = KeyKind::press, bool ctrlC = false,
                 KeyForm form = KeyForm::plain);
    void pasted(uint8_t byte, int64_t nowUs);
    void plainByte(uint8_t c);
    void finishCsi(uint8_t final);
    void finishSs3(uint8_t final);
    void keyEvent(uint32_t code, uint32_t shifted, int mods, int event);
    void mouseReport(uint32_t button, uint32_t x, uint32_t y);

    enum class State : uint8_t { ground, esc, csi, ss3, linuxFn, x10Mouse };
    State state_ = State::ground;
    int64_t escAt_ = 0;
    char seq_[64] = {};
    size_t seqLen_ = 0;
    bool seqOverflow_ = false;
    uint8_t x10_[3] = {};  // the bytes of a mouse report in the old form
    size_t x10Len_ = 0;
    bool pasting_ = false;
    int64_t pasteAt_ = 0;      // the last byte of the paste
    size_t pasteEndSeen_ = 0;  // bytes of the paste's end matched so far

    static constexpr size_t queueSize = 64;
    Input queue_[queueSize];
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace term
