// The terminal's modes while the game has it, and their restore on every way out.
//
// [SECTION] modes          the enter and leave sequences, leaving and entering again
// [SECTION] signals        restoring from signals, stop and continue
// [SECTION] interface      the functions of termModes.h
#include "platform/term/termModes.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <langinfo.h>
#include <linux/kd.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/endingSignal.h"
#include "platform/posix/posix.h"
#include "platform/screenMachine.h"
#include "platform/term/termOutput.h"
#include "platform/term/vtGuardian.h"

namespace {

constexpr int fdIn = 0;
constexpr int fdOut = 1;

term::Modes modes;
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

// The Linux console's keyboard mode before ours, its device name, and the pipe
// that keeps the guardian process waiting while we live.
int savedKbMode = K_XLATE;
char vtName[128] = "";
int guardianPipe = -1;

void append(char* buf, size_t& len, size_t cap, const char* s) {
    size_t n = std::strlen(s);
    if (len + n <= cap) {
        std::memcpy(buf + len, s, n);
        len += n;
    }
}

// [SECTION] modes

// buildSequences
// The bytes that enter and leave the game's modes, ready for a signal handler.
void buildSequences() {
    const bool vt = modes.vt;
    const bool protocol = modes.protocol;
    enterLen = 0;
    if (modes.switchToUtf8) append(enterSeq, enterLen, sizeof enterSeq, "\x1b%G");
    append(enterSeq, enterLen, sizeof enterSeq, "\x1b[?1049h\x1b[?7l\x1b[?25l");
    // The alternate screen keeps its own keyboard flags: push once inside it.
    if (protocol) append(enterSeq, enterLen, sizeof enterSeq, term::pushKeyboardFlags);
    // Pasted text marked as such, so that the decoder can drop it instead of
    // taking it for keys.
    if (!vt) append(enterSeq, enterLen, sizeof enterSeq, "\x1b[?2004h");
    // The keypad in application mode, so that its keys (with Num Lock on too)
    // come as the keypad's and not as the main row's digits.
    if (!vt) append(enterSeq, enterLen, sizeof enterSeq, "\x1b=");
    // xterm sends the main row's digits for the keypad while Num Lock is on,
    // application mode or not, unless its Num Lock handling is off: off for the
    // run, as the player had it after.
    if (modes.xterm) append(enterSeq, enterLen, sizeof enterSeq, "\x1b[?1035s\x1b[?1035l");
    if (modes.mouse) append(enterSeq, enterLen, sizeof enterSeq, term::mouseOn);
    if (vt) {
        // The console's palette set to the VGA colours, by ANSI number.
        for (int ansi = 0; ansi < 16; ++ansi) {
            const int pc = ((ansi & 1) << 2 | (ansi & 2) | (ansi & 4) >> 2) | (ansi & 8);
            char entry[16];
            std::snprintf(entry, sizeof entry, "\x1b]P%x%06x", ansi,
                          static_cast<unsigned>(screenMachine::vgaPalette[pc]));
            append(enterSeq, enterLen, sizeof enterSeq, entry);
        }
    }
    leaveLen = 0;
    if (protocol) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[<u");
    if (modes.syncOutput) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[?2026l");
    if (!vt) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[?2004l\x1b>");
    if (modes.xterm) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[?1035r");
    if (modes.mouse) append(leaveSeq, leaveLen, sizeof leaveSeq, term::mouseOff);
    append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
    if (vt) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b]R");
    if (modes.switchToUtf8) append(leaveSeq, leaveLen, sizeof leaveSeq, "\x1b%@");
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
    posix::writeAllAsync(fdOut, leaveSeq, leaveLen);
    if (modes.vt) ioctl(fdIn, KDSKBMODE, savedKbMode);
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

// noticeIfTooSmallAsync
// After a stop the terminal may have shrunk under us: say so at once, from the
// signal handler, as a resize would.
void noticeIfTooSmallAsync() {
    winsize ws{};
    if (ioctl(fdOut, TIOCGWINSZ, &ws) != 0 && ioctl(fdIn, TIOCGWINSZ, &ws) != 0) return;
    if (ws.ws_col < term::minCols || ws.ws_row < term::minRows)
        (void)!write(fdOut, term::tooSmallNotice, sizeof term::tooSmallNotice - 1);
}

// enterAsync
// Puts the terminal in the game's modes again after a stop.
void enterAsync() {
    tcsetattr(fdIn, TCSANOW, &rawTermios);
    if (modes.vt) ioctl(fdIn, KDSKBMODE, K_RAW);
    (void)!write(fdOut, enterSeq, enterLen);
    active = 1;
    repaintWanted = 1;
    // A resize while we were stopped went to the shell, not to us.
    resizeWanted = 1;
    noticeIfTooSmallAsync();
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

}  // namespace

// [SECTION] interface

namespace term {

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

void setModes(const Modes& m) {
    // The signal handlers send these sequences: none may see them half made.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    modes = m;
    buildSequences();
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

const Modes& currentModes() { return modes; }

bool saveTerminal(int vtKbMode) {
    if (tcgetattr(fdIn, &savedTermios) != 0) return false;
    savedKbMode = vtKbMode;
    rawTermios = savedTermios;
    cfmakeraw(&rawTermios);
    // Reads return at once, with what there is.
    rawTermios.c_cc[VMIN] = 0;
    rawTermios.c_cc[VTIME] = 0;
    return true;
}

void takeTerminal() {
    static bool once = false;
    if (!once) {
        once = true;
        installSignals();
    }
    tcsetattr(fdIn, TCSANOW, &rawTermios);
    if (modes.vt) {
        startVtGuardian();
        ioctl(fdIn, KDSKBMODE, K_RAW);
    }
    posix::writeAll(enterSeq, enterLen);
    active = 1;
}

void giveTerminalBack() {
    leaveAsync(false, true);
    disarmGuardian(guardianPipe);
}

bool takeRepaintWanted() {
    const bool was = repaintWanted;
    repaintWanted = 0;
    return was;
}

bool takeResizeWanted() {
    const bool was = resizeWanted;
    resizeWanted = 0;
    return was;
}

}  // namespace term
