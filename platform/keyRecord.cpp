// The key recorder behind GLOZ_RECORD.
#include "platform/keyRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/keyScript.h"

// Defined only by the programs that record nothing.
namespace keyRecord {
[[gnu::weak]] extern const bool recordsNothing;
}  // namespace keyRecord

namespace {

constexpr uint64_t pitHz = 1193182;
constexpr uint64_t pitPerTick = 65536;

// The script is asked for at start but opened only at the first thing it records,
// once the game really runs: a program that refuses to start leaves an earlier
// script as it was.
enum class State { off, wanted, open, failed };
State state = State::off;
char scriptPath[4096];
int fd = -1;
int failedErrno = 0;

platform::KeyHandler routedTo = nullptr;

// The runner's clock, in timer input clocks, and the real ticks it follows.
uint64_t virtualPit = 0;
int32_t lastReal = -1;  // -1: no clock read yet
bool menuWaited = false;
uint64_t delayPit = 0;

// Bytes delivered since the clock last moved on; stamped when it does.
uint8_t pending[256];
size_t pendingCount = 0;

int32_t virtualTick() { return static_cast<int32_t>(virtualPit / pitPerTick); }

void fail(int error) {
    if (fd >= 0) close(fd);
    fd = -1;
    failedErrno = error;
    state = State::failed;
}

// openScript
// Opens the script for the first line: only a regular file, emptied then. A pipe
// is refused without waiting for a reader, as is anything else.
bool openScript() {
    const int f = open(scriptPath, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (f < 0) {
        fail(errno);
        return false;
    }
    fd = f;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        fail(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(EINVAL);
        return false;
    }
    if (ftruncate(fd, 0) != 0) {
        fail(errno);
        return false;
    }
    state = State::open;
    return true;
}

void writeLine(const char* line);

// ready
// Whether lines go to the script, opening it with its first line when due.
bool ready() {
    if (state == State::wanted && openScript())
        writeLine("# keys recorded by GLOZ_RECORD: tick key down|up, menu key, end tick\n");
    return state == State::open;
}

// writeLine
// A whole line, or the script fails for good: the game plays on, and the
// failure is told once at exit.
void writeLine(const char* line) {
    if (state != State::open) return;
    size_t n = std::strlen(line);
    while (n > 0) {
        const ssize_t k = write(fd, line, n);
        if (k > 0) {
            line += k;
            n -= static_cast<size_t>(k);
        } else if (k < 0 && errno == EINTR) {
            continue;
        } else {
            fail(k < 0 ? errno : EIO);
            return;
        }
    }
}

void stampPending(int32_t tick) {
    char line[48];
    for (size_t i = 0; i < pendingCount; ++i) {
        formatKeyLine(tick, pending[i], line, sizeof line);
        writeLine(line);
    }
    pendingCount = 0;
}

void deliver(uint8_t byte) {
    if (pendingCount == sizeof pending) stampPending(virtualTick() + 1);
    pending[pendingCount++] = byte;
    if (routedTo) routedTo(byte);
}

// What stands in the way of a script, for its message; EINVAL stands for a name
// that is there but no regular file.
const char* whyNot(int error) {
    return error == EINVAL ? "not a regular file" : std::strerror(error);
}

// Checks the script's name before anything else runs, so that one that cannot be
// written is said plainly, before the terminal is taken.
bool start() {
    if (&keyRecord::recordsNothing != nullptr && keyRecord::recordsNothing) return false;
    const char* path = std::getenv("GLOZ_RECORD");
    if (!path || !*path) return false;
    if (!keyRecord::recordTo(path)) {
        std::fprintf(stderr, "GLOZ_RECORD: cannot write %s: %s\n",
                     platform::cp437Visible(path).c_str(), whyNot(errno));
        std::exit(1);
    }
    std::atexit(keyRecord::stop);
    return true;
}

[[maybe_unused]] const bool started = start();

}  // namespace

namespace keyRecord {

bool recording() { return state == State::wanted || state == State::open; }

bool recordTo(const char* path) {
    stop();
    const size_t n = std::strlen(path);
    if (n == 0 || n >= sizeof scriptPath) {
        errno = ENAMETOOLONG;
        if (n == 0) errno = ENOENT;
        return false;
    }
    // A file that is there must be a regular one that we may write (opened, not
    // emptied); otherwise its folder must take a new one.
    struct stat st;
    if (stat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return false;
        }
        const int f = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (f < 0) return false;
        close(f);
    } else {
        if (errno != ENOENT) return false;
        std::string folder = path;
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
        if (access(folder.c_str(), W_OK | X_OK) != 0) return false;
    }
    std::memcpy(scriptPath, path, n + 1);
    state = State::wanted;
    failedErrno = 0;
    routedTo = nullptr;
    virtualPit = 0;
    lastReal = -1;
    menuWaited = false;
    delayPit = 0;
    pendingCount = 0;
    return true;
}

void stop() {
    if (pendingCount > 0) ready();
    if (state == State::open) {
        const int32_t end = virtualTick() + 1;
        stampPending(end);
        char line[32];
        formatEndLine(end, line, sizeof line);
        writeLine(line);
    }
    if (state == State::open && close(fd) != 0) fail(errno);
    fd = -1;
    if (state == State::failed) {
        std::fprintf(stderr, "GLOZ_RECORD: cannot write %s: %s\n",
                     platform::cp437Visible(scriptPath).c_str(), whyNot(failedErrno));
    }
    state = State::off;
}

platform::KeyHandler route(platform::KeyHandler handler) {
    if (!recording() || !handler) return handler;
    routedTo = handler;
    return deliver;
}

platform::KeyHandler target(platform::KeyHandler routed) {
    return routed == deliver ? routedTo : routed;
}

void menuChar(uint8_t c) {
    if (!ready()) return;
    menuWaited = true;
    char line[32];
    formatMenuLine(c, line, sizeof line);
    writeLine(line);
}

void delayed(unsigned ms) {
    if (!ready()) return;
    delayPit += (static_cast<uint64_t>(ms) * pitHz + 500) / 1000;
}

void clockRead(int32_t tick) {
    if (!ready()) return;
    const int32_t before = virtualTick();
    if (delayPit > 0) {
        // The real time of the delay is the delay itself; the runner counts it
        // from where its clock stands.
        virtualPit += delayPit;
        delayPit = 0;
    } else if (lastReal >= 0 && !menuWaited && tick > lastReal) {
        virtualPit =
            (virtualPit / pitPerTick + static_cast<uint64_t>(tick - lastReal)) * pitPerTick;
    }
    lastReal = tick;
    menuWaited = false;
    if (virtualTick() > before && pendingCount > 0) stampPending(virtualTick());
}

}  // namespace keyRecord
