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

// Whether the terminal shows the screen: its glyphs, their colours, every background.
bool shows(const vt::Model& vt, const platform::TextScreen& want) {
    for (int y = 0; y < platform::TextScreen::rows; ++y)
        for (int x = 0; x < want.cols(); ++x) {
            const platform::Cell c = want.at(x, y);
            const vt::Cell& v = vt.at(x, y);
            if (v.bg != term::sgrBackground((c.attr >> 4) & 7)) return false;
            if (blank(c.ch) ? !blank(v.ch) : v.ch != c.ch || v.fg != term::sgrForeground(c.attr & 15)) return false;
        }
    return true;
}

void copyFile(std::FILE* f, const std::string& path) {
    std::fflush(f);
    std::rewind(f);
    std::ofstream out(path, std::ios::binary);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.write(buf, static_cast<long>(n));
    std::fseek(f, 0, SEEK_END);
}

}  // namespace

TerminalBytes measureTerminalBytes(const std::vector<platform::TextScreen>& screens, bool foldBlanks,
                                   const std::string& dumpDir) {
    TerminalBytes b;
    if (screens.empty()) return b;

    term::Renderer renderer;
    renderer.reset(term::Layout{40, 25, 0, 0, 1}, term::Colors::ansi16);
    vt::Model vt(40, 25);
    std::string out;
    std::string all;
    for (size_t i = 0; i < screens.size(); ++i) {
        out.clear();
        renderer.frame(screens[i], out);
        (i == 0 ? b.oursFirst : b.oursUpdates) += static_cast<long>(out.size());
        vt.feed(out);
        if (!shows(vt, screens[i])) ++b.oursWrong;
        if (!dumpDir.empty()) all += out;
    }
    if (!dumpDir.empty()) std::ofstream(dumpDir + "/ours.bin", std::ios::binary) << all;

    std::FILE* sink = std::tmpfile();
    if (!sink) {
        b.whyNot = "no temporary file";
        return b;
    }
    {
        NcursesScreen curses(referenceTerm, sink);
        if (curses.ok()) {
            b.haveCurses = true;
            b.cursesSetup = sizeOf(sink);
            for (size_t i = 0; i < screens.size(); ++i) {
                const long before = sizeOf(sink);
                curses.draw(screens[i], foldBlanks);
                (i == 0 ? b.cursesFirst : b.cursesUpdates) += sizeOf(sink) - before;
            }
            if (!dumpDir.empty()) copyFile(sink, dumpDir + (foldBlanks ? "/ncurses-folded.bin" : "/ncurses.bin"));
        } else {
            b.whyNot = curses.whyNot();
        }
    }
    std::fclose(sink);
    return b;
}

}  // namespace bench
