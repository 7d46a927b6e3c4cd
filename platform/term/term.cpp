// The term machine: the game in a POSIX terminal.
//
// Supports: raw mode, the alternate screen, code page 437 as UTF-8, PC colours as
// SGR, a shadow screen so that each flush sends only changed cells in one write,
// the terminal restored on every way out (exit, Ctrl-C, fatal and stop signals),
// a tick clock that sleeps in poll() between ticks, synchronized output where the
// terminal has it, and keys as PC scan codes: true makes and breaks from the
// progressive keyboard protocol where the terminal answers its query, or from the
// raw keyboard of a Linux virtual console (its palette set to VGA, a guardian
// process to give it back should we be killed), elsewhere makes from typed bytes
// and breaks inferred when auto-repeat stops.
//
// [SECTION] state          what the machine holds
// [SECTION] output         flushing the wanted screen
// [SECTION] terminal       entering and leaving the game's terminal modes
// [SECTION] signals        restoring from signals, stop and continue
// [SECTION] input          clock, waiting, decoding and delivering keys
// [SECTION] platform       the functions of platform.h
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/clickQueue.h"
#include "platform/cp437.h"
#include "platform/keyRecord.h"
#include "platform/platform.h"
#include "platform/pointer.h"
#include "platform/posix/endingSignal.h"
#include "platform/posix/posix.h"
#include "platform/screenMachine.h"
#include "platform/term/keyDecoder.h"
#include "platform/term/keyRouter.h"
#include "platform/term/renderer.h"
#include "platform/term/vtGuardian.h"
#include "platform/term/vtKeys.h"

namespace {

// [SECTION] state

constexpr int minCols = 40;
constexpr int minRows = 25;
constexpr int fdIn = 0;
constexpr int fdOut = 1;

using screenMachine::Phase;
using screenMachine::phase;
using screenMachine::setDirty;
using screenMachine::wanted;

term::Renderer renderer;
std::string out;
int bellsPending = 0;

struct termios savedTermios;
struct termios rawTermios;
// Read by the signal handlers.
volatile sig_atomic_t active = 0;
volatile sig_atomic_t repaintWanted = 0;
volatile sig_atomic_t resizeWanted = 0;
char enterSeq[256];
size_t enterLen = 0;
char leaveSeq[96];
size_t leaveLen = 0;

// Whether the terminal is switched to UTF-8 for the run, where the locale says
// it is in another character set.
bool switchToUtf8 = false;

// How key releases reach us.
enum class KeyMode { fallback, protocol, vt };
KeyMode keyMode = KeyMode::fallback;
bool syncOutput = false;
// Keyboard protocol flags: disambiguate, event types, shifted keys, all keys as codes.
constexpr const char* pushKeyboardFlags = "\x1b[>15u";
constexpr int64_t probeWaitUs = 300'000;

// The Linux console's keyboard mode before ours, its device name, and the pipe
// that keeps the guardian process waiting while we live.
int savedKbMode = K_XLATE;
char vtName[128] = "";
int guardianPipe = -1;
term::VtKeys vtKeys;

platform::KeyHandler handler = nullptr;
term::KeyDecoder decoder;
term::KeyRouter router;

using posix::monotonicUs;
using posix::ticksAt;
using posix::usOfTick;
using posix::writeAll;

// Mouse reports, only while a program wants clicks: button presses, in the SGR
// form where the terminal has it.
bool clicksWanted = false;
platform::ClickQueue clicks;
int dragCol = 0;  // the cell of the last click, which a drag must leave to count
int dragRow = 0;
// Presses, and moves while a button is held, in the SGR form.
constexpr const char* mouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* mouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// [SECTION] output

bool terminalSize(int& cols, int& rows) {
    winsize ws{};
    if (ioctl(fdOut, TIOCGWINSZ, &ws) != 0 && ioctl(fdIn, TIOCGWINSZ, &ws) != 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

// layoutFor
// The PC screen centred in the terminal; where there is room, each 40-column
// cell two columns wide, as the PC's 40-column mode draws it.
term::Layout layoutFor(int cols, int rows) {
    term::Layout l;
    l.termCols = cols;
    l.termRows = rows;
    l.cellWidth = wanted().cols() == 40 && cols >= 80 ? 2 : 1;
    l.originX =
        cols > wanted().cols() * l.cellWidth ? (cols - wanted().cols() * l.cellWidth) / 2 : 0;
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

bool tooSmall = false;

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
bool repeatsCharacters() {
    if (keyMode == KeyMode::vt || multiplexed()) return false;
    if (keyMode == KeyMode::protocol || syncOutput) return true;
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

// flush
// Brings the terminal to the wanted screen in one write.
void flush() {
    if (phase() != Phase::active) return;
    if (resizeWanted) {
        resizeWanted = 0;
        int cols = 0;
        int rows = 0;
        if (terminalSize(cols, rows)) {
            bool small = cols < minCols || rows < minRows;
            if (small && !tooSmall) {
                out = "\x1b[0m\x1b[2J\x1b[HNeeds at least 40 x 25";
                writeAll(out.data(), out.size());
            }
            tooSmall = small;
            setDirty(true);
            renderer.reset(layoutFor(cols, rows), colorsOf());
        }
    }
    if (repaintWanted) {
        repaintWanted = 0;
        renderer.reset(renderer.layout(), colorsOf());
        setDirty(true);
    }
    if (tooSmall || (!screenMachine::dirty() && bellsPending == 0)) return;
    // Room for the synchronized-output opening, should the update want it.
    static constexpr char syncBegin[] = "\x1b[?2026h";
    constexpr size_t room = sizeof syncBegin - 1;
    out.assign(room, ' ');
    renderer.setRepeat(repeatsCharacters());
    // The Linux console has no bright backgrounds to draw a bright block as; a
    // multiplexer keeps no colour of what was erased in its copies of the screen.
    renderer.setBrightBackgrounds(keyMode != KeyMode::vt);
    renderer.setColouredErase(!multiplexed());
    renderer.frame(wanted(), out);
    const size_t drawn = out.size() - room;
    for (; bellsPending > 0; --bellsPending) out += '\a';
    setDirty(false);
    if (out.size() == room) return;
    size_t from = room;
    if (syncOutput && term::wantsSync(drawn, renderer.repainted())) {
        out.replace(0, room, syncBegin);
        out += "\x1b[?2026l";
        from = 0;
    }
    writeAll(out.data() + from, out.size() - from);
}

// [SECTION] terminal

void append(char* buf, size_t& len, size_t cap, const char* s) {
    size_t n = std::strlen(s);
    if (len + n <= cap) {
        std::memcpy(buf + len, s, n);
        len += n;
    }
}

// mouseReports
// Whether the terminal is to send them. Not on a Linux console in raw mode:
// there a mouse report would come among the scan codes.
bool mouseReports() { return clicksWanted && keyMode != KeyMode::vt; }

// isXterm
// xterm itself, which names its version; not a console, where the keyboard is raw.
bool isXterm() {
    const char* v = std::getenv("XTERM_VERSION");
    return v && *v && keyMode != KeyMode::vt;
}

// buildSequences
// The bytes that enter and leave the game's modes, ready for a signal handler.
void buildSequences() {
    enterLen = 0;
    if (switchToUtf8) append(enterSeq, enterLen, sizeof enterSeq, "\x1b%G");
    append(enterSeq, enterLen, sizeof enterSeq, "\x1b[?1049h\x1b[?7l\x1b[?25l");
    // The alternate screen keeps its own keyboard flags: push once inside it.
    if (keyMode == KeyMode::protocol)
        append(enterSeq, enterLen, sizeof enterSeq, pushKeyboardFlags);
    // Pasted text marked as such, so that the decoder can drop it instead of
    // taking it for keys.
    if (keyMode != KeyMode::vt) append(enterSeq, enterLen, sizeof enterSeq, "\x1b[?2004h");
    // The keypad in application mode, so that its keys (with Num Lock on too)
    // come as the keypad's and not as the main row's digits.
    if (keyMode != KeyMode::vt) append(enterSeq, enterLen, sizeof enterSeq, "\x1b=");
    // xterm sends the main row's digits for the keypad while Num Lock is on,
    // application mode or not, unless its Num Lock handling is off: off for the
    // run, as the player had it after.
    if (isXterm()) append(enterSeq, enterLen, sizeof enterSeq, "\x1b[?1035s\x1b[?1035l");
    if (mouseReports()) append(enterSeq, enterLen, sizeof enterSeq, mouseOn);
    if (keyMode == KeyMode::vt) {
        // The console's palette set to the VGA colours, by ANSI number.
        for (int ansi = 0; ansi < 16; ++ansi) {
            const int pc = ((ansi & 1) << 2 | (ansi & 2) | (ansi & 4) >> 2) | (ansi & 8);
            char entry[16];
            std::snprintf(entry, sizeof entry, "\x1b]P%x%06x", ansi,
                          static_cast<unsigned>(term::vgaRgb(pc)));
            append(enterSeq, enterLen, sizeof enterSeq, entry);
        }
    }
    leaveLen = 0;
    if (keyMode == KeyMode::protocol) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[<u");
    if (syncOutput) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[?2026l");
    if (keyMode != KeyMode::vt) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[?2004l\x1b>");
    if (isXterm()) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[?1035r");
    if (mouseReports()) append(leaveSeq, leaveLen, sizeof leaveSeq, mouseOff);
    append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
    if (keyMode == KeyMode::vt) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b]R");
    if (switchToUtf8) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b%@");
}

// localeCharset
// The character set of the locale the player set, which the terminal is taken
// to show; the program's own locale stays "C", as the game's rules read bytes.
std::string localeCharset() {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = was ? was : "C";
    std::string set;
    if (std::setlocale(LC_CTYPE, "")) {
        set = nl_langinfo(CODESET);
    } else {
        // A locale that is named but not installed still says what it means.
        for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* name = std::getenv(v);
            if (!name || !*name) continue;
            const char* dot = std::strchr(name, '.');
            set = dot ? dot + 1 : "ANSI_X3.4-1968";
            break;
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return set.empty() ? "ANSI_X3.4-1968" : set;
}

bool isUtf8(const std::string& set) {
    return strncasecmp(set.c_str(), "UTF-8", 5) == 0 || strncasecmp(set.c_str(), "utf8", 4) == 0;
}

// leaveAsync
// Gives the terminal back as it was, with async-signal-safe calls only; for good
// (not just for a stop), whatever input is still unread goes too.
void leaveAsync(bool fromSignal, bool forGood) {
    if (!active) return;
    active = 0;
    // The shell may have taken the terminal already (a stop seen by it first):
    // the restore must go through, not stop us in the middle of it.
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    // A cancel first, in case a signal cut one of our sequences in two.
    if (fromSignal) (void)!write(fdOut, "\x18", 1);
    const char* p = leaveSeq;
    size_t n = leaveLen;
    while (n > 0) {
        ssize_t k = write(fdOut, p, n);
        if (k > 0) {
            p += k;
            n -= static_cast<size_t>(k);
        } else if (!(k < 0 && errno == EINTR)) {
            break;
        }
    }
    if (keyMode == KeyMode::vt) ioctl(fdIn, KDSKBMODE, savedKbMode);
    // Keys typed for the game, and replies to our queries, are not for the shell.
    if (forGood) tcflush(fdIn, TCIFLUSH);
    tcsetattr(fdIn, fromSignal ? TCSANOW : TCSADRAIN, &savedTermios);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// startVtGuardian
// A small process that gives the console back if we die by a signal nobody can
// catch (SIGKILL), opening it afresh by name should our death hang it up.
void startVtGuardian() {
    if (ttyname_r(fdIn, vtName, sizeof vtName) != 0) vtName[0] = '\0';
    term::GuardianSetup setup{fdIn, vtName, savedKbMode, savedTermios, leaveSeq, leaveLen};
    guardianPipe = term::startGuardian(setup);
}

// The notice for a terminal too small for the screen.
constexpr const char tooSmallNotice[] = "\x1b[0m\x1b[2J\x1b[HNeeds at least 40 x 25";

// noticeIfTooSmallAsync
// After a stop the terminal may have shrunk under us: say so at once, from the
// signal handler, as a resize would.
void noticeIfTooSmallAsync() {
    winsize ws{};
    if (ioctl(fdOut, TIOCGWINSZ, &ws) != 0 && ioctl(fdIn, TIOCGWINSZ, &ws) != 0) return;
    if (ws.ws_col < minCols || ws.ws_row < minRows)
        (void)!write(fdOut, tooSmallNotice, sizeof tooSmallNotice - 1);
}

// enterAsync
// Puts the terminal in the game's modes again after a stop.
void enterAsync() {
    tcsetattr(fdIn, TCSANOW, &rawTermios);
    if (keyMode == KeyMode::vt) ioctl(fdIn, KDSKBMODE, K_RAW);
    (void)!write(fdOut, enterSeq, enterLen);
    active = 1;
    repaintWanted = 1;
    // A resize while we were stopped went to the shell, not to us.
    resizeWanted = 1;
    noticeIfTooSmallAsync();
}

void leave() {
    if (phase() != Phase::active) return;
    leaveAsync(false, true);
    term::disarmGuardian(guardianPipe);
    screenMachine::setPhase(Phase::restored);
}

void leaveAtExit() {
    leave();
    screenMachine::flushRestoredLines();
}

void installSignals();
void waitInput(int64_t until);

bool probing = false;
bool probeAnswered = false;

// probeTerminal
// Asks whether the terminal reports key releases and draws frames whole; its
// answer to the device attributes request, which every terminal gives, ends the
// wait. Replies that come later are swallowed by the decoder.
void probeTerminal() {
    if (keyMode != KeyMode::fallback) return;  // a console, or asked already
    static const char query[] = "\x1b[?u\x1b[?2026$p\x1b[c";
    writeAll(query, sizeof query - 1);
    probing = true;
    probeAnswered = false;
    const int64_t until = monotonicUs() + probeWaitUs;
    while (!probeAnswered && monotonicUs() < until) waitInput(until);
    probing = false;
    if (keyMode == KeyMode::protocol) {
        buildSequences();
        writeAll(pushKeyboardFlags, std::strlen(pushKeyboardFlags));
    } else if (syncOutput) {
        buildSequences();
    }
}

// enter
// Checks that there is a terminal big enough, then takes it over.
void enter() {
    int cols = 0;
    int rows = 0;
    // A link to the program may have any name at all.
    const std::string shownName = platform::cp437Visible(program_invocation_short_name);
    const char* name = shownName.c_str();
    if (!isatty(fdIn) || !isatty(fdOut) || !terminalSize(cols, rows)) {
        std::fprintf(stderr, "%s: needs a terminal (standard input and output must be one)\n",
                     name);
        std::exit(1);
    }
    if (cols < minCols || rows < minRows) {
        std::fprintf(stderr, "%s: needs a terminal of at least %d x %d (this one is %d x %d)\n",
                     name, minCols, minRows, cols, rows);
        std::exit(1);
    }
    if (tcgetattr(fdIn, &savedTermios) != 0) {
        std::fprintf(stderr, "%s: cannot set up the terminal: %s\n", name, std::strerror(errno));
        std::exit(1);
    }
    // Our screen is UTF-8. A terminal in another character set is switched for
    // the run where it is known to switch back (xterm, a Linux console not in
    // UTF-8 already); elsewhere the player is told what to set.
    int kbMode = 0;
    const bool console = ioctl(fdIn, KDGKBMODE, &kbMode) == 0;
    if (const std::string set = localeCharset(); !isUtf8(set)) {
        const char* xterm = std::getenv("XTERM_VERSION");
        if (console ? kbMode != K_UNICODE : xterm && *xterm) {
            switchToUtf8 = true;
        } else if (!console) {
            std::fprintf(stderr, "%s: needs a UTF-8 locale, not %s: set LANG=C.UTF-8\n", name,
                         platform::cp437Visible(set).c_str());
            std::exit(1);
        }
    }
    rawTermios = savedTermios;
    cfmakeraw(&rawTermios);
    // Reads return at once, with what there is.
    rawTermios.c_cc[VMIN] = 0;
    rawTermios.c_cc[VTIME] = 0;
    out.reserve(1 << 16);
    // On a Linux virtual console the keyboard gives us its scan codes itself.
    if (console) {
        savedKbMode = kbMode;
        keyMode = KeyMode::vt;
    }
    buildSequences();
    static bool once = false;
    if (!once) {
        once = true;
        installSignals();
        std::atexit(leaveAtExit);
    }
    tcsetattr(fdIn, TCSANOW, &rawTermios);
    if (keyMode == KeyMode::vt) {
        startVtGuardian();
        ioctl(fdIn, KDSKBMODE, K_RAW);
    }
    writeAll(enterSeq, enterLen);
    active = 1;
    screenMachine::setPhase(Phase::active);
    probeTerminal();
    renderer.reset(layoutFor(cols, rows), colorsOf());
    setDirty(true);
}

// [SECTION] signals

// onFatalSignal
// Restores the terminal, lets the program keep what it must (its words now seen
// on the shell's screen), then dies of the signal as if we had not caught it.
void onFatalSignal(int sig) {
    leaveAsync(true, true);
    term::disarmGuardianAsync(guardianPipe);
    posix::runEndingHook(sig);
    signal(sig, SIG_DFL);
    raise(sig);
}

// onStop
// Ctrl-Z: the shell gets its terminal back; on continuing, the game gets it again.
void onStop(int) {
    int savedErrno = errno;
    bool was = active;
    leaveAsync(true, false);
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
    if (was) enterAsync();
    errno = savedErrno;
}

// onContinue
// Continued after a stop we did not see coming: our modes may be gone.
void onContinue(int) {
    int savedErrno = errno;
    if (active) {
        tcsetattr(fdIn, TCSANOW, &rawTermios);
        repaintWanted = 1;
        resizeWanted = 1;
        noticeIfTooSmallAsync();
    }
    errno = savedErrno;
}

void onResize(int) { resizeWanted = 1; }

// installSignals
// Every signal whose default would end us restores the terminal first, then ends
// us as the default would; writes past a file size limit or into a closed pipe
// fail with an error instead, which the code handles.
void installSignals() {
    struct sigaction sa {};
    // One restore at a time: a second signal waits until the first has ended us.
    sigfillset(&sa.sa_mask);
    sa.sa_handler = onFatalSignal;
    for (int sig : {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                    SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                    SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS})
        sigaction(sig, &sa, nullptr);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = onStop;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = onContinue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = onResize;
    sigaction(SIGWINCH, &sa, nullptr);
}

// [SECTION] input

[[noreturn]] void quitOnCtrlC() {
    leave();
    screenMachine::flushRestoredLines();
    std::exit(130);
}

void queueChar(uint8_t c) {
    if (screenMachine::queueChar(c)) keyRecord::menuChar(c);
}

// takeTerminalClick
// A click at the terminal's column x and row y, to the cell of the screen under
// it; a program reading keys learns of it by getch(). A drag says so only when
// nothing is waiting already, since the program takes every click at once.
void takeTerminalClick(int x, int y, platform::ClickKind kind) {
    int col = 0;
    int row = 0;
    if (!clicksWanted || !term::cellAt(renderer.layout(), wanted().cols(), x, y, col, row)) return;
    // A 40-column screen takes two terminal cells a cell: a move inside one is none.
    if (kind == platform::ClickKind::drag && col == dragCol && row == dragRow) return;
    dragCol = col;
    dragRow = row;
    const bool waiting = clicks.count > 0;
    clicks.push(col, row, kind);
    if (handler || (kind == platform::ClickKind::drag && waiting)) return;
    queueChar(0);
    queueChar(static_cast<uint8_t>(platform::clickScan));
}

// keyOutputs
// Where the router sends keys: the hooked handler, or the menu's queue.
term::KeyRouter::Outputs keyOutputs() { return {handler, queueChar}; }

// dispatch
// One decoded item: a key to the hooked handler, or to the menu's queue.
void dispatch(const term::Input& in, int64_t now) {
    if (in.type == term::Input::click) {
        takeTerminalClick(in.x, in.y, in.clickKind);
        return;
    }
    if (in.type != term::Input::key) {
        if (!probing) return;
        if (in.type == term::Input::keyboardFlags) keyMode = KeyMode::protocol;
        if (in.type == term::Input::syncMode) syncOutput = in.value == 1 || in.value == 2;
        if (in.type == term::Input::deviceAttributes) probeAnswered = true;
        return;
    }
    switch (router.route(in, keyMode == KeyMode::protocol, now, keyOutputs())) {
    case term::KeyRouter::Action::none: break;
    case term::KeyRouter::Action::quit: quitOnCtrlC(); break;
    case term::KeyRouter::Action::stop: kill(0, SIGTSTP); break;  // the whole job, as the tty would
    }
}

// vtByte
// A scan code byte from the console's raw keyboard.
void vtByte(uint8_t byte) {
    static bool locksRead = false;
    if (!locksRead) {
        // The lock states the console starts from, for the menu's characters.
        locksRead = true;
        char flags = 0;
        if (ioctl(fdIn, KDGKBLED, &flags) == 0)
            vtKeys.setLocks((flags & K_NUMLOCK) != 0, (flags & K_CAPSLOCK) != 0);
    }
    term::VtKeys::Result r = vtKeys.feed(byte);
    if (r.ctrlC) quitOnCtrlC();
    if (handler) {
        if (r.toHandler) handler(r.byte);
        return;
    }
    for (int i = 0; i < r.chars; ++i) queueChar(r.ch[i]);
}

void drainDecoder(int64_t now) {
    term::Input in;
    while (decoder.next(in)) dispatch(in, now);
}

// runTimers
// The lone-Esc timeout and the inferred breaks due by now.
void runTimers(int64_t now) {
    decoder.poll(now);
    drainDecoder(now);
    if (!handler || keyMode == KeyMode::vt) return;
    router.expire(now, keyOutputs());
}

void readInput() {
    uint8_t buf[256];
    for (;;) {
        ssize_t n = read(fdIn, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        int64_t now = monotonicUs();
        for (ssize_t i = 0; i < n; ++i) {
            if (keyMode == KeyMode::vt) {
                vtByte(buf[i]);
                continue;
            }
            decoder.feed(buf[i], now);
            drainDecoder(now);
        }
        if (static_cast<size_t>(n) < sizeof buf) return;
    }
}

// waitInput
// Sleeps until input comes, a timer of ours falls due, or until; then delivers.
void waitInput(int64_t until) {
    int64_t now = monotonicUs();
    int64_t wake = until;
    if (decoder.deadline() < wake) wake = decoder.deadline();
    if (handler && keyMode != KeyMode::vt && router.deadline() < wake) wake = router.deadline();
    if (wake > now) {
        pollfd p{fdIn, POLLIN, 0};
        timespec ts{};
        timespec* timeout = nullptr;
        if (wake != INT64_MAX) {
            int64_t d = wake - now;
            ts.tv_sec = static_cast<time_t>(d / 1'000'000);
            ts.tv_nsec = static_cast<long>(d % 1'000'000 * 1000);
            timeout = &ts;
        }
        int r = ppoll(&p, 1, timeout, nullptr);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
            // The terminal hung up without telling us by signal.
            raise(SIGHUP);
            leave();
            std::exit(1);
        }
        if (r > 0) readInput();
    } else {
        readInput();
    }
    runTimers(monotonicUs());
}

// pump
// Takes whatever input is waiting, without sleeping.
void pump() {
    if (phase() != Phase::active) return;
    readInput();
    runTimers(monotonicUs());
}

}  // namespace

// [SECTION] platform

namespace screenMachine {

void enterHook() { enter(); }
void leaveHook() { leave(); }
void bellHook() {
    if (phase() == Phase::active) ++bellsPending;
}
void restoredTextHook(const char* text, size_t n) { writeAll(text, n); }
void keyReadHook() {}
void catchUpHook() { flush(); }

int keyWaitHook() {
    if (phase() != Phase::active) {
        return posix::readKeyByte();  // no terminal of ours
    }
    waitInput(INT64_MAX);
    return -1;
}

}  // namespace screenMachine

namespace platform {

KeyHandler getKeyHandler() { return keyRecord::target(handler); }

void setKeyHandler(KeyHandler h) {
    handler = keyRecord::route(h);
    router.clear();
}

int32_t clockTicks() {
    flush();
    pump();
    const auto t = static_cast<int32_t>(ticksAt(monotonicUs()));
    keyRecord::clockRead(t);
    return t;
}

void idle() {
    flush();
    if (phase() != Phase::active) {
        posix::sleepUs(10'000);
        return;
    }
    waitInput(usOfTick(ticksAt(monotonicUs()) + 1));
}

void delay(unsigned ms) {
    keyRecord::delayed(ms);
    flush();
    posix::waitUntil(monotonicUs() + static_cast<int64_t>(ms) * 1000, [](int64_t until) {
        if (phase() != Phase::active) return false;
        waitInput(until);
        flush();
        return true;
    });
}

void writeStdout(const char* text) {
    screenMachine::flushRestoredLines();
    posix::writeVisible(text);
}

[[noreturn]] void exitProgram(int code) {
    leave();
    screenMachine::flushRestoredLines();
    std::exit(code);
}

void wantClicks(bool on) {
    if (on == clicksWanted) return;
    // The signal handlers send these sequences: none may see them half made.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    clicksWanted = on;
    buildSequences();
    if (phase() == Phase::active && keyMode != KeyMode::vt)
        writeAll(on ? mouseOn : mouseOff, std::strlen(on ? mouseOn : mouseOff));
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!on) clicks.clear();
}

bool takeClick(int& col, int& row, ClickKind& kind) { return clicks.take(col, row, kind); }

}  // namespace platform
