// Code page 437, the PC's character set, as Unicode.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// The glyph of a code page 437 character as UTF-8; 0 shows as a blank.
const char* cp437ToUtf8(uint8_t c);

// The code whose glyph starts text at pos, advancing pos past it; -1 when no code
// has that glyph. A blank gives 32, never 0.
int cp437FromUtf8(std::string_view text, size_t& pos);

}  // namespace platform
