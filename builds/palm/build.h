// The palmtop build: an HP 95LX, 40 x 16, a 14-row map window, one attribute.
#pragma once
#include <cstdint>

namespace build {
inline constexpr bool palmtop = true;
inline constexpr const char* programName = "gloz4-palm";

// Gloz's code in colMap: the player tile, the very glyph the window repaints.
inline constexpr uint8_t playerMarker = 2;

// Banner line on the status line (and the menu's version line).
inline constexpr const char* bannerLine = "Gloz4.0g3 HP95lx";
inline constexpr uint8_t bannerAttr = 7;

// Status line messages of a hit, and "GAME OVER".
inline constexpr uint8_t hitAttr = 7;

// Screen rows of the play screen.
inline constexpr int16_t statusRow = 14;
inline constexpr int16_t panelRow = 15;

// printfChoice: first character, then the rest.
inline constexpr uint8_t choiceFirstAttr = 7;
inline constexpr uint8_t choiceRestAttr = 7;

// Option defaults.
inline constexpr uint8_t defaultUseColor = 0;

// The diamonds-left field needs the count that parsing finds.
inline constexpr bool showInfoAfterParse = true;

// The main menu: the title box (colour, mono), the "D" line's row attribute, the
// lines on how to play and how to leave. Its version line is the banner line.
inline constexpr uint8_t menuTitleAttrColor = 7;
inline constexpr uint8_t menuTitleAttrMono = 7;
inline constexpr uint8_t menuDefaultsAttr = 7;
inline constexpr uint8_t menuPlayAttr = 7;
inline constexpr uint8_t menuExitAttr = 7;

}  // namespace build
