// Opening, checking and rescuing the editor's level file.
#include "tools/edit/levelFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"

namespace edit {

bool readAtMost(int fd, size_t limit, std::string& bytes) {
    bytes.clear();
    char buf[4096];
    while (bytes.size() <= limit) {
        const size_t want = std::min(sizeof buf, limit + 1 - bytes.size());
        const ssize_t k = read(fd, buf, want);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        if (k == 0) break;
        bytes.append(buf, static_cast<size_t>(k));
    }
    return true;
}

namespace {

LevelFile::Kind kindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return LevelFile::Kind::folder;
    if (!S_ISREG(st.st_mode)) return LevelFile::Kind::notRegular;
    return LevelFile::Kind::level;
}

LevelFile unreadable(int err) {
    LevelFile f;
    f.kind = LevelFile::Kind::unreadable;
    f.error = err;
    return f;
}

}  // namespace

LevelFile readLevelFile(const std::string& path) {
    LevelFile f;
    struct stat st {};
    // Told apart by name first, so that no device is even opened.
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return f;
        return unreadable(errno);
    }
    f.kind = kindOf(st);
    if (f.kind != LevelFile::Kind::level) return f;
    // Something else may stand there by the time we open it: a FIFO opened so
    // does not wait for a writer, and is told apart by what was opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return unreadable(errno);
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        return unreadable(err);
    }
    f.kind = kindOf(st);
    if (f.kind == LevelFile::Kind::level && !readAtMost(fd, levelFileLimit, f.bytes)) {
        const int err = errno;
        close(fd);
        return unreadable(err);
    }
    close(fd);
    if (f.bytes.size() > levelFileLimit) {
        f.kind = LevelFile::Kind::tooLong;
        f.bytes.clear();
    }
    return f;
}

std::string whyNotALevel(const LevelFile& f) {
    switch (f.kind) {
    case LevelFile::Kind::folder: return "a folder";
    case LevelFile::Kind::notRegular: return "not a regular file";
    case LevelFile::Kind::tooLong:
        return "too long for a level (over " + std::to_string(levelFileLimit) + " bytes)";
    case LevelFile::Kind::unreadable: return std::strerror(f.error);
    case LevelFile::Kind::level:
    case LevelFile::Kind::missing: break;
    }
    return "";
}

bool isReadOnly(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & 0222) == 0) return true;
    return access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

std::string saveTempName(const std::string& dir, const std::string& name, long pid, int n) {
    return dir + "/." + name + ".save-" + std::to_string(pid) + "-" + std::to_string(n);
}

namespace {

// The process id of a save's temporary file of name, or 0 where the entry is
// not exactly ".NAME.save-PID-N".
long pidOfSaveTemp(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".save-";
    if (entry.compare(0, head.size(), head) != 0) return 0;
    size_t pos = head.size();
    auto digits = [&](long& value) {
        const size_t start = pos;
        value = 0;
        // Nine digits hold every process id Linux gives.
        while (pos < entry.size() && pos - start < 10 && entry[pos] >= '0' && entry[pos] <= '9')
            value = value * 10 + (entry[pos++] - '0');
        return pos > start && pos - start < 10;
    };
    long pid = 0;
    long n = 0;
    if (!digits(pid) || pos >= entry.size() || entry[pos++] != '-' || !digits(n) ||
        pos != entry.size())
        return 0;
    return pid;
}

}  // namespace

int removeStaleSaves(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* e = readdir(d)) {
        const long pid = pidOfSaveTemp(e->d_name, name);
        if (pid <= 0 || pid == getpid()) continue;
        const std::string file = dir + "/" + e->d_name;
        struct stat st {};
        if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A process that is there, even one we may not signal, may still be saving.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (unlink(file.c_str()) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

namespace {

// All of it fixed at the start: a signal handler may only read it.
std::string rescueFile;
std::string tempPrefix;  // up to the try's number
std::vector<char> tempName;
std::string keptLine;
std::string lostHead;
mode_t freshMode = 0644;

// Two copies of the level, so that a signal always finds a whole one: the one
// to write is chosen only once it is complete. -1: nothing to keep.
char held[2][levelFileLimit];
size_t heldLength[2];
volatile sig_atomic_t heldIndex = -1;

void say(const char* text, size_t n) {
    while (n > 0) {
        const ssize_t k = write(2, text, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;
        text += k;
        n -= static_cast<size_t>(k);
    }
}
void say(const char* text) { say(text, std::strlen(text)); }

bool writeWhole(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t k = write(fd, data, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (k == 0) errno = EIO;
            return false;
        }
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// The try's number after the prefix, by hand: no formatting call is safe here.
void nameTry(int n) {
    size_t at = tempPrefix.size();
    char digits[12];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) > 0);
    while (count > 0) tempName[at++] = digits[--count];
    tempName[at] = '\0';
}

bool rescueFailed(int err) {
    say(lostHead.data(), lostHead.size());
    const char* why = strerrordesc_np(err);
    say(why ? why : "unknown error");
    say("\n");
    return false;
}

}  // namespace

void prepareRescue(const std::string& path, const std::string& program) {
    rescueFile = path + ".unsaved";
    const size_t slash = rescueFile.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : rescueFile.substr(0, slash);
    const std::string name = slash == std::string::npos ? rescueFile : rescueFile.substr(slash + 1);
    tempPrefix = saveTempName(dir, name, getpid(), 0);
    tempPrefix.pop_back();
    tempName.assign(tempPrefix.begin(), tempPrefix.end());
    tempName.resize(tempPrefix.size() + 12, '\0');
    const std::string shown = platform::cp437Visible(rescueFile);
    keptLine = program + ": unsaved changes kept in " + shown + "\n";
    lostHead = program + ": unsaved changes lost: cannot write " + shown + ": ";
    const mode_t mask = umask(0);
    umask(mask);
    freshMode = 0666 & ~mask;
    // What an earlier rescue, killed in its turn, left.
    removeStaleSaves(dir, name);
}

void keepReady(bool edited, std::string_view bytes) {
    if (!edited || bytes.size() > levelFileLimit) {
        heldIndex = -1;
        return;
    }
    const int next = heldIndex == 0 ? 1 : 0;
    std::memcpy(held[next], bytes.data(), bytes.size());
    heldLength[next] = bytes.size();
    // The copy whole before a handler may take it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    heldIndex = next;
}

bool rescueNow() {
    const int index = heldIndex;
    if (index < 0 || rescueFile.empty()) return false;
    const int savedErrno = errno;
    mode_t mode = freshMode;
    struct stat old {};
    if (stat(rescueFile.c_str(), &old) == 0) mode = old.st_mode & 07777;
    int fd = -1;
    for (int n = 0; fd < 0; ++n) {
        nameTry(n);
        fd = open(tempName.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || n == 99)) {
            const int err = errno;
            errno = savedErrno;
            return rescueFailed(err);
        }
    }
    bool ok =
        writeWhole(fd, held[index], heldLength[index]) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(tempName.data(), rescueFile.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) unlink(tempName.data());
    errno = savedErrno;
    if (!ok) return rescueFailed(err);
    say(keptLine.data(), keptLine.size());
    return true;
}

const std::string& rescuePath() { return rescueFile; }

}  // namespace edit
