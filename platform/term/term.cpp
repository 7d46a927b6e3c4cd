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
// The output is platform/term/termOutput.cpp, the modes and signals
// platform/term/termModes.cpp, the routing of decoded keys
// platform/term/keyRouter.cpp; this file ties them to the platform contract.
//
// [SECTION] state          what the machine holds
// [SECTION] terminal       taking the terminal and giving it back
// [SECTION] input          clock, waiting, decoding and delivering keys
// [SECTION] platform       the functions of platform.h
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "platform/clickQueue.h"
#include "platform/cp437.h"
#include "platform/keyRecord.h"
#include "platform/platform.h"
#include "platform/pointer.h"
#include "platform/posix/posix.h"
#include "platform/screenMachine.h"
#include "platform/term/keyDecoder.h"
#include "platform/term/keyRouter.h"
#include "platform/term/renderer.h"
#include "platform/term/termModes.h"
#include "platform/term/termOutput.h"
#include "platform/term/vtKeys.h"

namespace {

// [SECTION] state

constexpr int fdIn = 0;
constexpr int fdOut = 1;

using screenMachine::Phase;
using screenMachine::phase;
using screenMachine::wanted;

// Whether the terminal is switched to UTF-8 for the run, where the locale says
// it is in another character set.
bool switchToUtf8 = false;

// How key releases reach us.
enum class KeyMode { fallback, protocol, vt };
KeyMode keyMode = KeyMode::fallback;
bool syncOutput = false;
constexpr int64_t probeWaitUs = 300'000;

term::VtKeys vtKeys;

platform::KeyHandler handler = nullptr;
term::KeyDecoder decoder;
term::KeyRouter router;

using posix::monotonicUs;
using posix::writeAll;

// Mouse reports, only while a program wants clicks: button presses, in the SGR
// form where the terminal has it.
bool clicksWanted = false;
platform::ClickQueue clicks;

// [SECTION] terminal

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

// modes
// The game's modes, as far as the machine knows its terminal now.
term::Modes modes() {
    term::Modes m;
    m.switchToUtf8 = switchToUtf8;
    m.vt = keyMode == KeyMode::vt;
    m.protocol = keyMode == KeyMode::protocol;
    m.syncOutput = syncOutput;
    m.mouse = mouseReports();
    m.xterm = isXterm();
    return m;
}

// flush
// Brings the terminal to the wanted screen in one write.
void flush() {
    if (phase() == Phase::active) term::flushOutput(wanted(), modes());
}

void leave() {
    if (phase() != Phase::active) return;
    term::giveTerminalBack();
    screenMachine::setPhase(Phase::restored);
}

void leaveAtExit() {
    leave();
    screenMachine::flushRestoredLines();
}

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
        term::setModes(modes());
        writeAll(term::pushKeyboardFlags, std::strlen(term::pushKeyboardFlags));
    } else if (syncOutput) {
        term::setModes(modes());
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
    if (!isatty(fdIn) || !isatty(fdOut) || !term::terminalSize(cols, rows)) {
        std::fprintf(stderr, "%s: needs a terminal (standard input and output must be one)\n",
                     name);
        std::exit(1);
    }
    if (cols < term::minCols || rows < term::minRows) {
        std::fprintf(stderr, "%s: needs a terminal of at least %d x %d (this one is %d x %d)\n",
                     name, term::minCols, term::minRows, cols, rows);
        std::exit(1);
    }
    int kbMode = 0;
    const bool console = ioctl(fdIn, KDGKBMODE, &kbMode) == 0;
    if (!term::saveTerminal(console ? kbMode : K_XLATE)) {
        std::fprintf(stderr, "%s: cannot set up the terminal: %s\n", name, std::strerror(errno));
        std::exit(1);
    }
    // Our screen is UTF-8. A terminal in another character set is switched for
    // the run where it is known to switch back (xterm, a Linux console not in
    // UTF-8 already); elsewhere the player is told what to set.
    if (const std::string set = term::localeCharset(); !term::isUtf8(set)) {
        const char* xterm = std::getenv("XTERM_VERSION");
        if (console ? kbMode != K_UNICODE : xterm && *xterm) {
            switchToUtf8 = true;
        } else if (!console) {
            std::fprintf(stderr, "%s: needs a UTF-8 locale, not %s: set LANG=C.UTF-8\n", name,
                         platform::cp437Visible(set).c_str());
            std::exit(1);
        }
    }
    // On a Linux virtual console the keyboard gives us its scan codes itself.
    if (console) keyMode = KeyMode::vt;
    term::setModes(modes());
    static bool once = false;
    if (!once) {
        once = true;
        std::atexit(leaveAtExit);
    }
    term::takeTerminal();
    screenMachine::setPhase(Phase::active);
    probeTerminal();
    term::startOutput(cols, rows, wanted().cols());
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
    if (!clicksWanted || !term::cellAt(term::outputLayout(), wanted().cols(), x, y, col, row))
        return;
    // A 40-column screen takes two terminal cells a cell: a move inside one is none.
    if (!clicks.point(col, row, kind, handler != nullptr)) return;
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

}  // namespace

// [SECTION] platform

namespace screenMachine {

void enterHook() { enter(); }
void leaveHook() { leave(); }
void bellHook() {
    if (phase() == Phase::active) term::queueBell();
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

void posix::waitHook(int64_t until) { waitInput(until); }

namespace platform {

KeyHandler getKeyHandler() { return keyRecord::target(handler); }

void setKeyHandler(KeyHandler h) {
    handler = keyRecord::route(h);
    router.clear();
}

void wantClicks(bool on) {
    if (on == clicksWanted) return;
    // No signal handler may give the terminal back between the new sequences
    // and the mouse's switch.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    clicksWanted = on;
    term::setModes(modes());
    if (phase() == Phase::active && keyMode != KeyMode::vt) {
        const char* seq = on ? term::mouseOn : term::mouseOff;
        writeAll(seq, std::strlen(seq));
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!on) clicks.clear();
}

bool takeClick(int& col, int& row, ClickKind& kind) { return clicks.take(col, row, kind); }

}  // namespace platform
