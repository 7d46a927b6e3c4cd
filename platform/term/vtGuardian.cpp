// The console guardian.
//
// When the game led its session (a login shell that ran it by exec), its death
// hangs the console up, and every descriptor inherited from it goes dead. So the
// guardian waits until the game is gone, then opens the console afresh by its
// name. Only a process whose terminal the console is may set its keyboard mode:
// where the game's session died with it, the guardian first leads a session of
// its own, takes the console as its terminal for the restore, and gives it up
// again without a hangup.
#include "platform/term/vtGuardian.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace term {

namespace {

constexpr char disarmWord = 'q';

// The pipe closes a moment before the system hangs up the dead game's terminal;
// the guardian's parent changes only after that. A second at most.
void waitUntilGone(pid_t game) {
    for (int i = 0; i < 200 && getppid() == game; ++i) {
        timespec ts{0, 5'000'000};
        nanosleep(&ts, nullptr);
    }
}

// restoreConsole
// Keyboard mode, settings and screen modes back, through the console opened by
// name, or through the descriptor held where that cannot be had.
void restoreConsole(const GuardianSetup& s, pid_t game, bool gameLedSession) {
    waitUntilGone(game);
    bool tookTerminal = false;
    int fd = -1;
    if (s.name != nullptr && s.name[0] != '\0') {
        if (gameLedSession) tookTerminal = setsid() >= 0;
        fd = open(s.name, O_RDWR | O_CLOEXEC | (tookTerminal ? 0 : O_NOCTTY));
    }
    const int fds[2] = {fd, s.fd};
    for (int f : fds)
        if (f >= 0 && ioctl(f, KDSKBMODE, s.kbMode) == 0) break;
    for (int f : fds) {
        if (f < 0) continue;
        // Keys typed for the game are not for the shell.
        tcflush(f, TCIFLUSH);
        if (tcsetattr(f, TCSANOW, &s.termios) == 0) break;
    }
    for (int f : fds) {
        // A cancel first, in case the game died in the middle of a sequence.
        if (f >= 0 && posix::writeAllAsync(f, "\x18", 1) &&
            posix::writeAllAsync(f, s.leave, s.leaveLen))
            break;
    }
    if (fd >= 0) {
        // Given up this way, the console is not hung up when we exit.
        if (tookTerminal) ioctl(fd, TIOCNOTTY);
        close(fd);
    }
}

}  // namespace

int startGuardian(const GuardianSetup& setup) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t game = getpid();
    // No signal may reach the guardian before its own handling is in place: the
    // game's handlers are not for it, and the hangup of a dying game must not
    // end it.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    pid_t pid = fork();
    if (pid < 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[1]);
        // The signals that come with a hangup, a stop or a terminal taken back by
        // the shell neither end nor stop us; every other one acts as by default.
        sigset_t ignored;
        sigemptyset(&ignored);
        for (int sig :
             {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGPIPE})
            sigaddset(&ignored, sig);
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP)
                signal(sig, sigismember(&ignored, sig) == 1 ? SIG_IGN : SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const bool gameLedSession = getsid(0) == game;
        bool disarmed = false;
        for (;;) {
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n == 1 && c == disarmWord) disarmed = true;
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        if (!disarmed) restoreConsole(setup, game, gameLedSession);
        _exit(0);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(fds[0]);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return fds[1];
}

void disarmGuardian(int& pipeFd) {
    if (pipeFd < 0) return;
    disarmGuardianAsync(pipeFd);
    close(pipeFd);
    pipeFd = -1;
}

void disarmGuardianAsync(int pipeFd) {
    if (pipeFd >= 0) (void)!write(pipeFd, &disarmWord, 1);
}

}  // namespace term
