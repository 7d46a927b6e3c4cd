// Terminal bytes, ours against ncurses.
#include "bench/terminalBytes.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "bench/ncursesScreen.h"
#include "platform/term/renderer.h"
#include "tests/vtModel_term.h"

namespace bench {

namespace {

long sizeOf(std::FILE* f) {
    std::fflush(f);
    struct stat st {};
    return fstat(fileno(f), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

bool blank(int ch) { return ch == 0 || ch == ' ' || ch == 255; }

// The code page 437 code our output draws in the first column of a cell.
int firstColumn(uint8_t ch, int cellWidth) {
    std::string utf8;
    term::appendGlyph(ch, cellWidth, utf8);
    size_t pos = 0;
    return platform::cp437FromUtf8(utf8, pos);
}

// What a player sees in a terminal cell: a glyph in its colour on its background,
// or a cell of one colour, whether a blank on it or a full block in it.
struct Seen {
    int ch;  // code page 437 code; ' ' for a cell of one colour
    int fg;  // SGR foreground; 0 for a cell of one colour
    int bg;  // SGR background number of the cell's colour (40-47, 100-107)
    bool operator==(const Seen&) const = default;
};

Seen seen(int ch, int fg, int bg) {
    if (blank(ch)) return Seen{' ', 0, bg};
    if (ch == 0xDB) return Seen{' ', 0, fg + 10};
    return Seen{ch, fg, bg};
}

// Whether the terminal shows the screen: its glyphs, their colours, every
// background (the first column of each cell).
bool shows(const vt::Model& vt, const platform::TextScreen& want, int cellWidth) {
    for (int y = 0; y < platform::TextScreen::rows; ++y)
        for (int x = 0; x < want.cols(); ++x) {
            const platform::Cell c = want.at(x, y);
            const vt::Cell& v = vt.at(x * cellWidth, y);
            const Seen wanted = seen(firstColumn(c.ch, cellWidth), term::sgrForeground(c.attr & 15),
                                     term::sgrBackground((c.attr >> 4) & 7));
            if (!(seen(v.ch, v.fg, v.bg) == wanted)) return false;
        }
    return true;
}

void copyFile(std::FILE* f, const std::string& path) {
    std::fflush(f);
    std::rewind(f);
    std::ofstream out(path, std::ios::binary);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        out.write(buf, static_cast<long>(n));
    std::fseek(f, 0, SEEK_END);
}

}  // namespace

TerminalBytes measureTerminalBytes(const std::vector<platform::TextScreen>& screens,
                                   bool foldBlanks, int cellWidth, const std::string& dumpDir,
                                   bool repeat, const char* cursesTerm, bool colouredErase) {
    TerminalBytes b;
    if (screens.empty()) return b;

    term::Renderer renderer;
    const int cols = 40 * cellWidth;
    renderer.reset(term::Layout{cols, 25, 0, 0, cellWidth}, term::Colors::ansi16);
    renderer.setRepeat(repeat);
    renderer.setColouredErase(colouredErase);
    vt::Model vt(cols, 25);
    std::string out;
    std::string all;
    for (size_t i = 0; i < screens.size(); ++i) {
        out.clear();
        renderer.frame(screens[i], out);
        (i == 0 ? b.oursFirst : b.oursUpdates) += static_cast<long>(out.size());
        if (term::wantsSync(out.size(), renderer.repainted()))
            b.oursSync += 16;  // ESC [ ? 2026 h, and l
        vt.feed(out);
        if (!shows(vt, screens[i], cellWidth)) ++b.oursWrong;
        if (!dumpDir.empty()) all += out;
    }
    std::string name = "-";  // built step by step: gcc 12 warns falsely on a chain of +
    name += std::to_string(cols);
    if (!repeat) name += "-norep";
    name += foldBlanks ? "-folded.bin" : ".bin";
    if (!dumpDir.empty() && !foldBlanks)
        std::ofstream(dumpDir + "/ours" + name, std::ios::binary) << all;

    std::FILE* sink = std::tmpfile();
    if (!sink) {
        b.whyNot = "no temporary file";
        return b;
    }
    {
        NcursesScreen curses(cursesTerm, sink, cellWidth);
        if (curses.ok()) {
            b.haveCurses = true;
            b.cursesSetup = sizeOf(sink);
            for (size_t i = 0; i < screens.size(); ++i) {
                const long before = sizeOf(sink);
                curses.draw(screens[i], foldBlanks);
                (i == 0 ? b.cursesFirst : b.cursesUpdates) += sizeOf(sink) - before;
            }
            if (!dumpDir.empty()) copyFile(sink, dumpDir + "/ncurses" + name);
        } else {
            b.whyNot = curses.whyNot();
        }
    }
    std::fclose(sink);
    return b;
}

}  // namespace bench
