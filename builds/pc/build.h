// The desktop build: a PC in 40-column colour text mode, whole map, diamond gauge.
#pragma once
#include <cstdint>

namespace build {
inline constexpr bool palmtop = false;
inline constexpr const char* programName = "gloz4-pc";

// Gloz's code in colMap.
inline constexpr uint8_t playerMarker = 1;

// Banner line on the status line (and the menu's version line).
inline constexpr const char* bannerLine = "Gloz 4.0g Beta";
inline constexpr uint8_t bannerAttr = 8;

// Status line messages of a hit, and "GAME OVER".
inline constexpr uint8_t hitAttr = 15;

// Screen rows of the play screen.
inline constexpr int16_t statusRow = 20;
inline constexpr int16_t panelRow = 21;

// printfChoice: first character, then the rest.
inline constexpr uint8_t choiceFirstAttr = 11;
inline constexpr uint8_t choiceRestAttr = 3;

// Option defaults.
inline constexpr uint8_t defaultUseColor = 1;

// Whether the panel is drawn again once the diamonds are counted.
inline constexpr bool showInfoAfterParse = false;

// The main menu: the title box (colour, mono), the "D" line's row attribute, the
// lines on how to play and how to leave. Its version line is the banner line.
inline constexpr uint8_t menuTitleAttrColor = 0x2E;
inline constexpr uint8_t menuTitleAttrMono = 0x0F;
inline constexpr uint8_t menuDefaultsAttr = 3;
inline constexpr uint8_t menuPlayAttr = 9;
inline constexpr uint8_t menuExitAttr = 1;

}  // namespace build
