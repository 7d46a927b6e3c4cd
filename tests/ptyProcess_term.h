// A program on a pseudo-terminal of the test's own: its output replayed on the
// model terminal, the probes answered as a terminal with (or without) the
// keyboard protocol would, and the terminal's own state (settings, what waits in
// its input) open to the test.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "termFixtures_term.h"
#include "vtModel_term.h"

namespace termtest {

class PtyProcess {
public:
    struct Options {
        bool protocol = true;  // answer the keyboard protocol query
        int cols = 40;
        int rows = 25;
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };

    PtyProcess(const fs::path& dir, const std::vector<std::string>& argv, Options options)
        : options_(options) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(options.cols);
        ws.ws_row = static_cast<unsigned short>(options.rows);
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            // As a shell would start it: default signal handling, nothing blocked.
            for (int sig = 1; sig < NSIG; ++sig)
                if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (options.fileSizeLimit != RLIM_INFINITY) {
                rlimit fsize{options.fileSizeLimit, options.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &fsize);
            }
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~PtyProcess() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads the output for up to ms, answering the probes.
    void pump(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return;
        char buf[8192];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return;
        raw_.append(buf, static_cast<size_t>(n));
        vt_.feed(std::string_view(buf, static_cast<size_t>(n)));
        answer();
    }
    bool waitFor(const std::function<bool()>& ready, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            pump(10);
        }
        return true;
    }
    void run(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) pump(5);
    }
    void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

    // Holds the terminal open as a shell beside the program would, so that what
    // waits in its input outlives the program.
    bool holdTerminal() {
        const char* name = ptsname(master_);
        if (name) slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
        return slave_ >= 0;
    }
    // What a shell reading the terminal next would get (holdTerminal first).
    std::string pendingInput() const {
        std::string got;
        char buf[256];
        ssize_t n;
        while (slave_ >= 0 && (n = read(slave_, buf, sizeof buf)) > 0)
            got.append(buf, static_cast<size_t>(n));
        return got;
    }
    // The terminal's settings, as the next program there finds them.
    termios settings() const {
        termios t{};
        tcgetattr(master_, &t);
        return t;
    }

    const vt::Model& screen() const { return vt_; }
    const std::string& output() const { return raw_; }
    // The process's state letter from /proc ('T' stopped, 'S' sleeping...).
    char state() const {
        std::string stat = readFile(fs::path("/proc") / std::to_string(pid_) / "stat");
        size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
    }
    // The exit code (128 + the signal for a death by signal), reading on
    // meanwhile; -1 if the program did not end in time.
    int exitCode(int timeoutMs = 5000) {
        waitFor([&] { return ended(); }, timeoutMs);
        run(50);  // the last bytes
        return status_;
    }
    // True once the program has ended; never waits.
    bool ended() {
        int st = 0;
        if (status_ < 0 && waitpid(pid_, &st, WNOHANG) == pid_)
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_ >= 0;
    }

private:
    void answer() {
        for (;;) {
            size_t q = raw_.find("\x1b[?u", scanned_);
            size_t c = raw_.find("\x1b[c", scanned_);
            if (q == std::string::npos && c == std::string::npos) break;
            if (q < c) {
                if (options_.protocol) send("\x1b[?0u");
                scanned_ = q + 4;
            } else {
                send("\x1b[?62;22c");
                scanned_ = c + 3;
            }
        }
    }

    Options options_;
    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int status_ = -1;
    std::string raw_;
    size_t scanned_ = 0;
    vt::Model vt_{40, 25};
};

}  // namespace termtest
