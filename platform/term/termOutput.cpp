// The terminal's screen: the wanted screen brought to the terminal in one write.
#include "platform/term/termOutput.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <sys/ioctl.h>

#include "platform/posix/posix.h"
#include "platform/screenMachine.h"
#include "platform/term/renderer.h"

namespace {

constexpr int fdIn = 0;
constexpr int fdOut = 1;

term::Renderer renderer;
std::string out;
int bellsPending = 0;
bool tooSmall = false;

// layoutFor
// The PC screen centred in the terminal; where there is room, each 40-column
// cell two columns wide, as the PC's 40-column mode draws it.
term::Layout layoutFor(int cols, int rows, int screenCols) {
    term::Layout l;
    l.termCols = cols;
    l.termRows = rows;
    l.cellWidth = screenCols == 40 && cols >= 80 ? 2 : 1;
    l.originX = cols > screenCols * l.cellWidth ? (cols - screenCols * l.cellWidth) / 2 : 0;
    l.originY = rows > platform::TextScreen::rows ? (rows - platform::TextScreen::rows) / 2 : 0;
    return l;
}

// colorsOf
// 24-bit colour where the terminal says it has it.
term::Colors colorsOf() {
    const char* c = std::getenv("COLORTERM");
    if (c && (std::strcmp(c, "truecolor") == 0 || std::strcmp(c, "24bit") == 0))
        return term::Colors::truecolor;
    return term::Colors::ansi16;
}

// multiplexed
// Whether we run in tmux or screen.
bool multiplexed() {
    // A multiplexer passes on the variables of the terminal it runs in.
    static const bool inOne = [] {
        const char* t = std::getenv("TERM");
        const char* tmux = std::getenv("TMUX");
        return (tmux && *tmux) || !t || std::strncmp(t, "screen", 6) == 0 ||
               std::strncmp(t, "tmux", 4) == 0;
    }();
    return inOne;
}

// repeatsCharacters
// Whether the terminal repeats a character (ESC [ n b). A terminal that lacks it
// would show the screen wrong, so only those known to have it: the ones that
// answered a modern query, xterm, VTE and the terminals that name themselves.
// Not tmux: it repeats only a character of one byte, and our blocks are three.
bool repeatsCharacters(const term::Modes& m) {
    if (m.vt || multiplexed()) return false;
    if (m.protocol || m.syncOutput) return true;
    static const bool known = [] {
        for (const char* v : {"XTERM_VERSION", "VTE_VERSION"})
            if (const char* s = std::getenv(v); s && *s) return true;
        const char* t = std::getenv("TERM");
        if (!t) return false;
        for (const char* prefix :
             {"xterm-kitty", "foot", "alacritty", "wezterm", "contour", "xterm-ghostty"})
            if (std::strncmp(t, prefix, std::strlen(prefix)) == 0) return true;
        return false;
    }();
    return known;
}

}  // namespace

namespace term {

bool terminalSize(int& cols, int& rows) {
    winsize ws{};
    if (ioctl(fdOut, TIOCGWINSZ, &ws) != 0 && ioctl(fdIn, TIOCGWINSZ, &ws) != 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

void startOutput(int cols, int rows, int screenCols) {
    out.reserve(1 << 16);
    renderer.reset(layoutFor(cols, rows, screenCols), colorsOf());
    screenMachine::setDirty(true);
}

void flushOutput(const platform::TextScreen& screen, const Modes& m) {
    if (takeResizeWanted()) {
        int cols = 0;
        int rows = 0;
        if (terminalSize(cols, rows)) {
            bool small = cols < minCols || rows < minRows;
            if (small && !tooSmall) {
                out = tooSmallNotice;
                posix::writeAll(out.data(), out.size());
            }
            tooSmall = small;
            screenMachine::setDirty(true);
            renderer.reset(layoutFor(cols, rows, screen.cols()), colorsOf());
        }
    }
    if (takeRepaintWanted()) {
        renderer.reset(renderer.layout(), colorsOf());
        screenMachine::setDirty(true);
    }
    if (tooSmall || (!screenMachine::dirty() && bellsPending == 0)) return;
    // Room for the synchronized-output opening, should the update want it.
    static constexpr char syncBegin[] = "\x1b[?2026h";
    constexpr size_t room = sizeof syncBegin - 1;
    out.assign(room, ' ');
    renderer.setRepeat(repeatsCharacters(m));
    // The Linux console has no bright backgrounds to draw a bright block as; a
    // multiplexer keeps no colour of what was erased in its copies of the screen.
    renderer.setBrightBackgrounds(!m.vt);
    renderer.setColouredErase(!multiplexed());
    renderer.frame(screen, out);
    const size_t drawn = out.size() - room;
    for (; bellsPending > 0; --bellsPending) out += '\a';
    screenMachine::setDirty(false);
    if (out.size() == room) return;
    size_t from = room;
    if (m.syncOutput && wantsSync(drawn, renderer.repainted())) {
        out.replace(0, room, syncBegin);
        out += "\x1b[?2026l";
        from = 0;
    }
    posix::writeAll(out.data() + from, out.size() - from);
}

void queueBell() { ++bellsPending; }

const Layout& outputLayout() { return renderer.layout(); }

}  // namespace term
