// ncurses drawing PC text screens.
#include "bench/ncursesScreen.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/term/renderer.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace bench {

namespace {

// ncurses numbers its colours as ANSI does, red 1 and blue 4.
constexpr short ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

short colorOf(int pc) { return static_cast<short>(ansiOfPc[pc & 7] + (pc & 8)); }
// One colour pair per attribute without its blink bit.
short pairOf(uint8_t attr) { return static_cast<short>(1 + (attr & 0x7F)); }

// The glyphs of a PC cell, one code point per terminal column, the same ones
// our terminal output draws.
struct Glyphs {
    wchar_t column[2];
};

Glyphs glyphsOf(uint8_t ch, int cellWidth) {
    std::string utf8;
    term::appendGlyph(ch, cellWidth, utf8);
    Glyphs g{{L' ', L' '}};
    const std::string_view s = utf8;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    size_t i = 0;
    for (int c = 0; c < cellWidth && i < s.size(); ++c) {
        if (b(i) < 0x80) {
            g.column[c] = b(i);
            i += 1;
        } else if (b(i) < 0xE0) {
            g.column[c] = static_cast<wchar_t>((b(i) & 0x1F) << 6 | (b(i + 1) & 0x3F));
            i += 2;
        } else {
            g.column[c] = static_cast<wchar_t>((b(i) & 0x0F) << 12 | (b(i + 1) & 0x3F) << 6 |
                                               (b(i + 2) & 0x3F));
            i += 3;
        }
    }
    return g;
}

bool utf8Locale() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name)) return true;
    return false;
}

}  // namespace

NcursesScreen::NcursesScreen(const char* termType, std::FILE* out, int cellWidth)
    : cellWidth_(cellWidth) {
    // ncursesw writes UTF-8 only in a UTF-8 locale.
    if (!utf8Locale()) {
        whyNot_ = "no UTF-8 locale";
        return;
    }
    setenv("LINES", "25", 1);
    setenv("COLUMNS", std::to_string(40 * cellWidth).c_str(), 1);
    use_env(TRUE);
    in_ = std::fopen("/dev/null", "r");
    if (!in_) {
        whyNot_ = "cannot open /dev/null";
        return;
    }
    screen_ = newterm(termType, out, in_);
    if (!screen_) {
        whyNot_ = "ncurses knows no terminal of that type";
        return;
    }
    set_term(screen_);
    // Input that is always ready would make it cut every update short.
    typeahead(-1);
    // Raw output, as our terminal machine has it: a line feed only moves down.
    nonl();
    start_color();
    for (int a = 0; a < 128; ++a)
        init_pair(pairOf(static_cast<uint8_t>(a)), colorOf(a & 15), colorOf(a >> 4));
    curs_set(0);
    leaveok(stdscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    std::fflush(out);
}

NcursesScreen::~NcursesScreen() {
    if (screen_) {
        set_term(screen_);
        endwin();
        delscreen(screen_);
    }
    if (in_) std::fclose(in_);
}

void NcursesScreen::draw(const platform::TextScreen& want, bool foldBlanks) {
    static Glyphs glyphs[2][256];
    static bool known = false;
    if (!known) {
        for (int c = 0; c < 256; ++c)
            for (int w = 1; w <= 2; ++w) glyphs[w - 1][c] = glyphsOf(static_cast<uint8_t>(c), w);
        known = true;
    }
    set_term(screen_);
    cchar_t row[platform::TextScreen::maxCols * 2];
    const int cols = want.cols() * cellWidth_ <= COLS ? want.cols() : COLS / cellWidth_;
    for (int y = 0; y < platform::TextScreen::rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            platform::Cell c = want.at(x, y);
            if (foldBlanks && (c.ch == 0 || c.ch == ' ' || c.ch == 255))
                c = platform::Cell{' ', static_cast<uint8_t>((c.attr & 0x70) | 0x07)};
            const Glyphs& g = glyphs[cellWidth_ - 1][c.ch];
            for (int k = 0; k < cellWidth_; ++k) {
                const wchar_t text[2] = {g.column[k], 0};
                setcchar(&row[x * cellWidth_ + k], text, A_NORMAL, pairOf(c.attr), nullptr);
            }
        }
        mvwadd_wchnstr(stdscr, y, 0, row, cols * cellWidth_);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

void NcursesScreen::forget() {
    set_term(screen_);
    clearok(curscr, TRUE);
}

}  // namespace bench
