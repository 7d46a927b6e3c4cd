// The VT guardian gives the terminal back when the game is killed, whatever
// process led the session: on a pseudo-terminal standing in for the console
// (the guardian reopens it by name after a hangup has killed every descriptor
// it inherited), and on a real virtual console where a spare one exists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/term/vtGuardian.h"
#include "termFixtures_term.h"

namespace {

using namespace termtest;

constexpr cc_t marker = 0x01;  // an end-of-file key no terminal starts with
const std::string leaveBytes = "\x1b[?1049l<left>";

// A pseudo-terminal, its settings as a game found them: cooked, with a marked
// end-of-file key, so that a restore is told apart from a reset by a hangup.
struct Pty {
    int master = -1;
    std::string name;
    termios found{};
    Pty() {
        int slave = -1;
        char path[128];
        if (openpty(&master, &slave, path, nullptr, nullptr) != 0) return;
        name = path;
        tcgetattr(slave, &found);
        found.c_cc[VEOF] = marker;
        close(slave);
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    // Everything the terminal shows within ms, a hung-up moment included.
    std::string read(int ms, const std::string& until) const {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end && got.find(until) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buf[512];
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<size_t>(n));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return got;
    }
    termios now() const {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }
};

// Plays the game's part: takes the terminal as its own, starts the guardian,
// goes raw, says so on ready, and waits to be killed (or, if disarm, gives the
// terminal back itself and ends).
[[noreturn]] void playGame(const Pty& pty, int ready, bool disarm) {
    signal(SIGHUP, SIG_IGN);
    int fd = open(pty.name.c_str(), O_RDWR);
    if (fd < 0) _exit(90);
    term::GuardianSetup setup{fd,        pty.name.c_str(),  K_XLATE,
                              pty.found, leaveBytes.data(), leaveBytes.size()};
    int guardian = term::startGuardian(setup);
    if (guardian < 0) _exit(91);
    termios raw = pty.found;
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    (void)!write(ready, "r", 1);
    if (disarm) {
        term::disarmGuardian(guardian);
        _exit(0);
    }
    for (;;) pause();
}

// Waits for a byte on the ready pipe.
bool waitReady(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, 5000) == 1 && read(fd, &c, 1) == 1;
}

enum class Leader { game, other };
void PrintTo(Leader l, std::ostream* os) {
    *os << (l == Leader::game ? "the game leads" : "another leads");
}

// Starts the game on the pty, leading its session or under another leader; the
// pid to kill is the game's, leader the one to reap last (the same for a game
// that leads).
struct Session {
    pid_t game = -1;
    pid_t leader = -1;
    Session(const Pty& pty, Leader who, bool disarm = false) {
        int ready[2];
        int pid[2];
        if (pipe(ready) != 0 || pipe(pid) != 0) return;
        leader = fork();
        if (leader == 0) {
            close(pty.master);
            setsid();
            if (who == Leader::game) playGame(pty, ready[1], disarm);
            // A shell's part: leads the session with the terminal, runs the game.
            int fd = open(pty.name.c_str(), O_RDWR);
            if (fd < 0) _exit(92);
            pid_t g = fork();
            if (g == 0) playGame(pty, ready[1], disarm);
            (void)!write(pid[1], &g, sizeof g);
            signal(SIGHUP, SIG_IGN);
            for (;;) pause();
        }
        close(ready[1]);
        close(pid[1]);
        if (who == Leader::game)
            game = leader;
        else if (read(pid[0], &game, sizeof game) != sizeof game)
            game = -1;
        if (!waitReady(ready[0])) game = -1;
        close(ready[0]);
        close(pid[0]);
    }
    ~Session() {
        if (leader > 0) {
            kill(leader, SIGKILL);
            waitpid(leader, nullptr, 0);
        }
    }
};

bool restored(const termios& t) {
    return t.c_cc[VEOF] == marker && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

class GuardianOnPty : public ::testing::TestWithParam<Leader> {};

TEST_P(GuardianOnPty, KilledGameGetsItsTerminalBack) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    Session s(pty, GetParam());
    ASSERT_GT(s.game, 0);
    ASSERT_FALSE(restored(pty.now())) << "raw while the game lives";
    kill(s.game, SIGKILL);
    const std::string shown = pty.read(3000, leaveBytes);
    EXPECT_NE(shown.find("\x18" + leaveBytes), std::string::npos)
        << "a cancel, then the screen modes left";
    EXPECT_TRUE(restored(pty.now())) << "the settings the game found";
}

INSTANTIATE_TEST_SUITE_P(Sessions, GuardianOnPty, ::testing::Values(Leader::game, Leader::other),
                         [](const ::testing::TestParamInfo<Leader>& info) {
                             return info.param == Leader::game ? "GameLeads" : "AnotherLeads";
                         });

// The console's own hangup when its session leader dies, played by hand: every
// descriptor open on the terminal dies, the guardian's inherited ones too, so
// only a terminal opened afresh by name can be given back.
TEST(GuardianOnPty, ReopensTheTerminalByNameAfterAHangup) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    Session s(pty, Leader::game);
    ASSERT_GT(s.game, 0);
    int fd = open(pty.name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const int hungUp = ioctl(fd, TIOCVHANGUP);
    close(fd);
    if (hungUp != 0)
        GTEST_SKIP() << "hanging up a terminal needs CAP_SYS_ADMIN, which this test run lacks";
    kill(s.game, SIGKILL);
    const std::string shown = pty.read(3000, leaveBytes);
    EXPECT_NE(shown.find("\x18" + leaveBytes), std::string::npos)
        << "written through the reopened terminal";
    EXPECT_TRUE(restored(pty.now()))
        << "settings restored through the reopened terminal, not just reset";
}

TEST(GuardianOnPty, DisarmedGuardianLeavesTheTerminalAlone) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    Session s(pty, Leader::other, true);
    ASSERT_GT(s.game, 0);
    const std::string shown = pty.read(500, leaveBytes);
    EXPECT_EQ(shown.find(leaveBytes), std::string::npos);
    EXPECT_FALSE(restored(pty.now()))
        << "the game said it gave the terminal back; the guardian did nothing";
}

// A spare virtual console of this machine, held for one test and given back as
// it was found, whatever the test saw. Each look opens it afresh: a hangup kills
// every descriptor open on it, ours too. One test at a time takes a console, so
// that two never pick the same free one.
struct SpareConsole {
    int lock = -1;
    int number = 0;
    std::string name;
    int kbMode = -1;
    termios found{};
    std::string whyNot;
    SpareConsole() {
        lock = open((fs::temp_directory_path() / "gloz4-console-test.lock").c_str(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock >= 0) flock(lock, LOCK_EX);
        int any = open("/dev/tty0", O_RDWR | O_NOCTTY);
        if (any < 0) {
            whyNot = "no /dev/tty0 that this user may open";
            return;
        }
        if (ioctl(any, VT_OPENQRY, &number) != 0 || number <= 0) {
            whyNot = "no free virtual console";
            close(any);
            return;
        }
        close(any);
        name = "/dev/tty" + std::to_string(number);
        int fd = open(name.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || ioctl(fd, KDGKBMODE, &kbMode) != 0 || tcgetattr(fd, &found) != 0) {
            whyNot = name + " cannot be opened as a console";
            kbMode = -1;
        } else {
            winsize ws{};
            if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col < 40 || ws.ws_row < 25)
                whyNot = name + " is smaller than 40 x 25";
        }
        if (fd >= 0) close(fd);
    }
    ~SpareConsole() {
        if (!name.empty()) {
            int fd = open(name.c_str(), O_RDWR | O_NOCTTY);
            if (fd >= 0) {
                if (kbMode >= 0) ioctl(fd, KDSKBMODE, kbMode);
                tcsetattr(fd, TCSANOW, &found);
                close(fd);
            }
            int any = open("/dev/tty0", O_RDWR | O_NOCTTY);
            if (any >= 0) {
                ioctl(any, VT_DISALLOCATE, number);
                close(any);
            }
        }
        if (lock >= 0) close(lock);
    }
    int mode() const {
        int m = -1;
        int fd = open(name.c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            ioctl(fd, KDGKBMODE, &m);
            close(fd);
        }
        return m;
    }
    termios settings() const {
        termios t{};
        int fd = open(name.c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            tcgetattr(fd, &t);
            close(fd);
        }
        return t;
    }
};

class GuardianOnConsole : public ::testing::TestWithParam<Leader> {};

// The real game on a spare virtual console, killed: the keyboard mode the console
// had comes back, with the game leading the session (as after exec from a
// console login) and under another leader.
TEST_P(GuardianOnConsole, KilledGameGivesTheKeyboardBack) {
    SpareConsole vt;
    if (!vt.whyNot.empty())
        GTEST_SKIP() << "no spare virtual console to play on (" << vt.whyNot
                     << "); the guardian is tested on a pseudo-terminal only";
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    int pidPipe[2];
    ASSERT_EQ(pipe(pidPipe), 0);
    const pid_t leader = fork();
    if (leader == 0) {
        setsid();
        int fd = open(vt.name.c_str(), O_RDWR);
        if (fd < 0) _exit(90);
        dup2(fd, 0);
        dup2(fd, 1);
        int err = open((dir.path / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        if (chdir(dir.path.c_str()) != 0) _exit(91);
        pid_t game = GetParam() == Leader::game ? getpid() : fork();
        if (game == 0 || GetParam() == Leader::game) {
            if (GetParam() == Leader::game) (void)!write(pidPipe[1], &game, sizeof game);
            execl(GLOZ_GAME_PC, GLOZ_GAME_PC, "quiet.glz", static_cast<char*>(nullptr));
            _exit(127);
        }
        (void)!write(pidPipe[1], &game, sizeof game);
        signal(SIGHUP, SIG_IGN);
        for (;;) pause();
    }
    close(pidPipe[1]);
    pid_t game = -1;
    ASSERT_EQ(read(pidPipe[0], &game, sizeof game), static_cast<ssize_t>(sizeof game));
    close(pidPipe[0]);
    EXPECT_TRUE(waitFor([&] { return vt.mode() == K_RAW; }, 5000))
        << "the game reads the raw keyboard";
    kill(game, SIGKILL);
    EXPECT_TRUE(waitFor([&] { return vt.mode() == vt.kbMode; }, 3000))
        << "keyboard mode " << vt.mode() << ", was " << vt.kbMode << "; "
        << readFile(dir.path / "err");
    const termios now = vt.settings();
    EXPECT_TRUE((now.c_lflag & ICANON) && (now.c_lflag & ECHO));
    kill(leader, SIGKILL);
    waitpid(leader, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Sessions, GuardianOnConsole,
                         ::testing::Values(Leader::game, Leader::other),
                         [](const ::testing::TestParamInfo<Leader>& info) {
                             return info.param == Leader::game ? "GameLeads" : "AnotherLeads";
                         });

}  // namespace
