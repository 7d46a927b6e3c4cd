// A level as UTF-8 text in code page 437 glyphs, and back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/level/levelCheck.h"

namespace levelTool {

// The glyph that stands for code 0 in the text: code page 437 shows 0 as a blank,
// which would be taken for the empty tile.
inline constexpr std::string_view zeroGlyph = "\u2400";  // ␀

// The level's lines in glyphs, each ended by LF. A CR or Ctrl-Z among the tiles has no
// glyph: each one is a problem, and the text is then not to be used.
std::string levelToText(std::string_view bytes, Problems& problems);

// The level that a text of glyphs stands for, every line ended by CR LF. Takes LF or
// CR LF line ends and skips a byte order mark. Each character that is no tile is a
// problem at its line and column (columns count characters).
std::string levelFromText(std::string_view text, Problems& problems);

}  // namespace levelTool
