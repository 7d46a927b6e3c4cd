// Key scripts: keyboard events by tick, characters for the menu, and the tick to
// stop at. The recorder (platform/keyRecord.h) writes them, the demo runner plays
// them, the solver and the level editor write and cut them; this is the one
// reader and writer of their lines and the one table of their key names.
//
//   # tick  key    action
//   0       Right  down
//   6       Right  up
//   menu    l              # the next character for the menu's key read
//   end     200            # stop before the first frame at tick 200 or later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KeyEvent {
    int32_t tick;
    uint8_t byte;  // scan code set 1: make = code, break = code + 0x80
};

struct KeyScript {
    std::vector<KeyEvent> events;    // in script order
    std::vector<uint8_t> menuChars;  // in script order
    int32_t endTick = -1;            // -1: no end line
};

// Parses a whole script; on a bad line returns false with a message naming it.
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error);

// The scan code of a key name (Esc, Space, a letter, a digit, 0xNN ...), or -1.
int scanCodeOfKey(std::string_view name);

// The line for a keyboard byte at tick ("12 Right down"); a key without a name
// is written 0xNN.
void formatKeyLine(int32_t tick, uint8_t byte, char* out, int size);
// The line for a character of the menu's key read ("menu l", "menu Esc").
void formatMenuLine(uint8_t c, char* out, int size);
// The end line ("end 200").
void formatEndLine(int32_t tick, char* out, int size);

// The tick lines of a script moved later by offset ticks, with comments and the
// end line left out: a level's proof placed after the levels played before it.
std::string shiftedScript(std::string_view script, int32_t offset);

// The script with its end lines left out and one at endTick put last.
std::string scriptEndingAt(std::string_view script, int32_t endTick);
