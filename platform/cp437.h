// Code page 437, the PC's character set, as Unicode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph of a code page 437 character as UTF-8; 0 shows as a blank.
const char* cp437ToUtf8(uint8_t c);

// The code whose glyph starts text at pos, advancing pos past it; -1 when no code
// has that glyph. A blank gives 32, never 0.
int cp437FromUtf8(std::string_view text, size_t& pos);

// Text for a terminal that shows no byte of it as a control code: printable
// ASCII and the line end as they are, every other byte as its code page 437
// glyph, as the game's screen shows it (ESC as ←, BEL as •).
std::string cp437Visible(std::string_view text);

}  // namespace platform
