// ncurses drawing PC text screens: the reference our terminal output is measured
// against. The same cells, the same glyphs, the same colours, one update a frame.
#pragma once
#include <cstdio>

#include "platform/textScreen.h"

struct screen;  // ncurses' SCREEN, kept out of sight: its macros clash with our names

namespace bench {

class NcursesScreen {
public:
    // A 25-row ncurses screen of terminal type termType, writing to out, each PC
    // cell cellWidth columns wide as our terminal draws it; not ok() when ncurses
    // or a UTF-8 locale is not to be had.
    NcursesScreen(const char* termType, std::FILE* out, int cellWidth = 1);
    ~NcursesScreen();
    NcursesScreen(const NcursesScreen&) = delete;
    NcursesScreen& operator=(const NcursesScreen&) = delete;

    bool ok() const { return screen_ != nullptr; }
    // Why not, when not ok().
    const char* whyNot() const { return whyNot_; }
    // Puts want on the virtual screen and brings the terminal to it. With
    // foldBlanks, every blank as a space in light grey on its background: as it looks.
    void draw(const platform::TextScreen& want, bool foldBlanks = false);
    // Forgets what the terminal shows: the next draw clears it and paints all.
    void forget();

private:
    screen* screen_ = nullptr;
    std::FILE* in_ = nullptr;
    int cellWidth_ = 1;
    const char* whyNot_ = "";
};

}  // namespace bench
