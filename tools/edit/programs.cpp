// Starting the game's programs from the editor.
#include "tools/edit/programs.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/keyRecord.h"

// The editor's own keys make no key script; its test runs record the game.
const bool keyRecord::recordsNothing = true;

namespace edit {

namespace {
unsigned char uc(char c) { return static_cast<unsigned char>(c); }
}  // namespace

std::string programBeside(const std::string& name, const std::string& inBuildTree) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const std::filesystem::path beside = self.parent_path() / name;
    if (!inBuildTree.empty() && access(beside.c_str(), X_OK) != 0) {
        const std::filesystem::path built = self.parent_path() / inBuildTree;
        if (access(built.c_str(), X_OK) == 0) return built.string();
    }
    return beside.string();
}

namespace {

// A signal that asks us to end, while a program of ours runs: it is passed on,
// and taken for ourselves once the program has ended, so that the program gives
// the terminal (or its window) back before we say what we kept.
constexpr int passedOn[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
volatile sig_atomic_t runningChild = 0;
volatile sig_atomic_t endingSignal = 0;

void passOn(int sig) {
    endingSignal = sig;
    if (runningChild > 0) kill(static_cast<pid_t>(runningChild), sig);
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::vector<std::string>& env, bool capture,
                     int limitSeconds) {
    RunResult r;
    if (access(program.c_str(), X_OK) != 0) {
        r.error = "cannot run " + program + ": " + std::strerror(errno);
        return r;
    }
    int pipeFds[2] = {-1, -1};
    if (capture && pipe2(pipeFds, O_CLOEXEC) != 0) {
        r.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return r;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t editor = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        r.error = std::string("cannot start a process: ") + std::strerror(errno);
        if (capture) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        return r;
    }
    if (pid == 0) {
        // Ended with us: a game left behind by an editor killed meanwhile would
        // keep the terminal (or a window) that we gave back.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != editor) _exit(127);
        if (capture) {
            dup2(pipeFds[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
        }
        // What we ignore stays ignored across exec; the program gets the usual.
        std::signal(SIGXFSZ, SIG_DFL);
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        if (chdir(dir.c_str()) != 0) _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    r.started = true;
    struct sigaction pass {};
    sigfillset(&pass.sa_mask);
    pass.sa_handler = passOn;
    struct sigaction before[std::size(passedOn)] = {};
    bool passing[std::size(passedOn)] = {};
    runningChild = pid;
    endingSignal = 0;
    // One we ignore (nohup) stays ignored, and is not passed on either.
    for (size_t i = 0; i < std::size(passedOn); ++i)
        passing[i] = sigaction(passedOn[i], nullptr, &before[i]) == 0 &&
                     before[i].sa_handler != SIG_IGN && sigaction(passedOn[i], &pass, nullptr) == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    if (capture) {
        close(pipeFds[1]);
        char buf[4096];
        for (;;) {
            int wait = -1;
            if (limitSeconds > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            }
            pollfd p{pipeFds[0], POLLIN, 0};
            const int n = poll(&p, 1, wait);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) {
                r.timedOut = true;
                kill(pid, SIGKILL);
                break;
            }
            const ssize_t k = read(pipeFds[0], buf, sizeof buf);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) break;
            r.output.append(buf, static_cast<size_t>(k));
        }
        close(pipeFds[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    runningChild = 0;
    for (size_t i = 0; i < std::size(passedOn); ++i)
        if (passing[i]) sigaction(passedOn[i], &before[i], nullptr);
    if (const int sig = endingSignal) raise(sig);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFEXITED(status) && r.exitCode == 127) r.error = "cannot start " + program;
    return r;
}

namespace {

// The process id in the name of a folder that makeTempDir made, or 0 where the
// name is not exactly "gloz4-edit-PID-XXXXXX".
long pidOfTempDir(const std::string& entry) {
    const std::string head = "gloz4-edit-";
    if (entry.compare(0, head.size(), head) != 0) return 0;
    size_t pos = head.size();
    long pid = 0;
    while (pos < entry.size() && pos - head.size() < 10 && std::isdigit(uc(entry[pos])))
        pid = pid * 10 + (entry[pos++] - '0');
    const size_t digits = pos - head.size();
    if (digits == 0 || digits >= 10 || pos >= entry.size() || entry[pos++] != '-') return 0;
    if (entry.size() - pos != 6) return 0;
    for (; pos < entry.size(); ++pos)
        if (!std::isalnum(uc(entry[pos]))) return 0;
    return pid;
}

}  // namespace

int removeStaleTempDirs(const std::string& parent) {
    DIR* d = opendir(parent.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* e = readdir(d)) {
        const long pid = pidOfTempDir(e->d_name);
        if (pid <= 0 || pid == getpid()) continue;
        const std::string dir = parent + "/" + e->d_name;
        struct stat st {};
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ec;
        if (std::filesystem::remove_all(dir, ec) > 0 && !ec) ++removed;
    }
    closedir(d);
    return removed;
}

std::string makeTempDir() {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
    if (ec) return "";
    // What a run cut off by a closed terminal left.
    removeStaleTempDirs(parent.string());
    std::string tmpl = (parent / ("gloz4-edit-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl;
}

void removeTree(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

}  // namespace edit
