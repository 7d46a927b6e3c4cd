// The Linux virtual console's raw keyboard bytes.
#include "platform/term/vtKeys.h"

namespace term {

namespace {

// Unshifted and shifted characters of the US keyboard by set-1 scan code.
struct KeyChars {
    uint8_t scan;
    char plain;
    char shifted;
};
constexpr KeyChars keyChars[] = {
    {1, 27, 27},     {2, '1', '!'},  {3, '2', '@'},  {4, '3', '#'},   {5, '4', '$'},
    {6, '5', '%'},   {7, '6', '^'},  {8, '7', '&'},  {9, '8', '*'},   {10, '9', '('},
    {11, '0', ')'},  {12, '-', '_'}, {13, '=', '+'}, {14, 8, 8},      {15, 9, 9},
    {16, 'q', 'Q'},  {17, 'w', 'W'}, {18, 'e', 'E'}, {19, 'r', 'R'},  {20, 't', 'T'},
    {21, 'y', 'Y'},  {22, 'u', 'U'}, {23, 'i', 'I'}, {24, 'o', 'O'},  {25, 'p', 'P'},
    {26, '[', '{'},  {27, ']', '}'}, {28, 13, 13},   {30, 'a', 'A'},  {31, 's', 'S'},
    {32, 'd', 'D'},  {33, 'f', 'F'}, {34, 'g', 'G'}, {35, 'h', 'H'},  {36, 'j', 'J'},
    {37, 'k', 'K'},  {38, 'l', 'L'}, {39, ';', ':'}, {40, '\'', '"'}, {41, '`', '~'},
    {43, '\\', '|'}, {44, 'z', 'Z'}, {45, 'x', 'X'}, {46, 'c', 'C'},  {47, 'v', 'V'},
    {48, 'b', 'B'},  {49, 'n', 'N'}, {50, 'm', 'M'}, {51, ',', '<'},  {52, '.', '>'},
    {53, '/', '?'},  {57, ' ', ' '},
};

constexpr uint8_t scanCtrl = 29;
constexpr uint8_t scanLeftShift = 42;
constexpr uint8_t scanRightShift = 54;
constexpr uint8_t scanAlt = 56;
constexpr uint8_t scanCapsLock = 58;
constexpr uint8_t scanNumLock = 69;

}  // namespace

// feed
// Passes the byte on, keeps the shift state, and gives the menu a key's
// character (or 0 and the scan code for a key without one) on each make.
VtKeys::Result VtKeys::feed(uint8_t byte) {
    Result r;
    if (byte == 0xE0) {
        prefixed_ = true;
        r.toHandler = true;
        r.byte = byte;
        return r;
    }
    const bool extended = prefixed_;
    prefixed_ = false;
    const uint8_t code = byte & 0x7F;
    const bool make = !(byte & 0x80);
    // The shift pairs a keyboard adds around grey keys are no keys of their own.
    if (extended && (code == scanLeftShift || code == scanRightShift)) return r;
    r.toHandler = true;
    r.byte = byte;
    if (byte == 0xE1) return r;  // Pause's prefix
    if (code == scanLeftShift) shift_[0] = make;
    if (code == scanRightShift) shift_[1] = make;
    if (code == scanCtrl) ctrl_ = make;
    if (code == scanAlt) alt_ = make;
    if (code == scanCapsLock && make) caps_ = !caps_;
    if (code == scanNumLock && make) numLock_ = !numLock_;
    if (!make || code == scanCtrl || code == scanLeftShift || code == scanRightShift ||
        code == scanCapsLock || code == scanAlt || code == scanNumLock)
        return r;
    if (ctrl_ && code == 46) r.ctrlC = true;
    const bool shifted = shift_[0] || shift_[1];
    char c = 0;
    if (!extended || code == 28) {
        for (const auto& k : keyChars)
            if (k.scan == code) c = shifted ? k.shifted : k.plain;
    }
    if (!extended) {
        // The keypad: its operators always, its digits with Num Lock on (Shift
        // inverting it), else the cursor keys they stand for.
        if (code == 55) c = '*';
        if (code == 74) c = '-';
        if (code == 78) c = '+';
        if (code >= 71 && code <= 83 && code != 74 && code != 78 && numLock_ != shifted)
            c = "789-456+1230."[code - 71];
    } else if (code == 53) {
        c = '/';  // the keypad's slash
    }
    if (alt_) {
        // Alt and a key: no character, the key's scan code, as a PC gives it.
        r.chars = 2;
        r.ch[0] = 0;
        r.ch[1] = code;
        return r;
    }
    if (c >= 'a' && c <= 'z' && caps_)
        c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z' && caps_)
        c = static_cast<char>(c - 'A' + 'a');
    if (ctrl_ && c >= 'a' && c <= 'z') c = static_cast<char>(c & 0x1F);
    if (c != 0) {
        r.chars = 1;
        r.ch[0] = static_cast<uint8_t>(c);
    } else if (code >= 59) {
        // Function keys, cursor keys, Delete and the rest of the keypad.
        r.chars = 2;
        r.ch[0] = 0;
        r.ch[1] = code;
    }
    return r;
}

}  // namespace term
