// Code page 437 as UTF-8.
#include "platform/cp437.h"

#include <cstring>

namespace platform {

namespace {
// Code page 437 as UTF-8, 0x00 shown as a blank.
const char* const cp437[256] = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00A0",
};
}  // namespace

// The index cannot leave the table, since a uint8_t ends at 255. The result points to a string
// literal, so it stays valid and must not be freed.
const char* cp437ToUtf8(uint8_t c) { return cp437[c]; }

// Tries the codes from 1 upwards. pos may equal text.size(), which gives -1, but beyond that
// substr throws.
int cp437FromUtf8(std::string_view text, size_t& pos) {
    // Longest glyphs are three bytes; a blank is always the empty tile.
    for (int c = 1; c < 256; ++c) {
        size_t n = std::strlen(cp437[c]);
        // substr stops at the end of the text, so a glyph cut short there does not match. One
        // character's UTF-8 is never the start of another's, so no shorter glyph can match first:
        // ♥ matches only code 3 and moves pos by 3.
        if (text.substr(pos, n) == cp437[c]) {
            pos += n;
            return c;
        }
    }
    // pos is still where the caller left it.
    return -1;
}

std::string cp437Visible(std::string_view text) {
    std::string out;
    // Only a lower bound, as one byte can grow into a glyph of three.
    out.reserve(text.size());
    for (char ch : text) {
        // char may be signed; without the cast a byte of 0x80 or more could become a negative
        // index.
        const uint8_t c = static_cast<uint8_t>(ch);
        // Bytes are taken one at a time, so UTF-8 input is not kept: é, bytes C3 A9, comes out as
        // ├⌐. DEL (0x7F) is left out of the range and shows as ⌂.
        if (c == '\n' || (c >= 0x20 && c < 0x7F))
            out += ch;
        else
            out += cp437[c];
    }
    return out;
}

}  // namespace platform
