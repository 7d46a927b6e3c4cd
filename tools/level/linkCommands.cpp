// gloz4-level to-link and from-link.
#include "tools/level/linkCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "tools/level/levelLink.h"

namespace levelTool {

namespace {

// A name as messages show it: no byte of it reaches the terminal as a control code.
std::string shown(std::string_view name) { return platform::cp437Visible(name); }

int cannotWrite(const std::string& out, const char* why) {
    std::fprintf(stderr, "gloz4-level: cannot write %s: %s\n", shown(out).c_str(), why);
    return 1;
}

// write may take fewer bytes than asked, so the loop goes on from done; a call broken off by a
// signal is made again.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The mode a file written afresh gets: the old file's, or what the umask leaves.
mode_t newFileMode(const std::string& out) {
    struct stat st {};
    if (::stat(out.c_str(), &st) == 0) return st.st_mode & 07777;
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With 022 a
    // new file gets 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes bytes to out so that out is either as it was or the whole new file: a
// temporary file beside it, flushed to disk, then renamed over it.
int writeSafely(const std::string& out, const std::string& bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Looks at a symbolic link itself rather than its target: the rename below would replace the
    // link, so one is refused.
    const fs::file_status st = fs::symlink_status(out, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st))
        return cannotWrite(out, "not a regular file");
    const fs::path path(out);
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // In the target's own directory, as rename does not work across file systems. For maps/a.lev
    // it is maps/.a.lev.link-XXXXXX, and mkstemp fills in the six X in place.
    std::string temp = (dir / ("." + path.filename().string() + ".link-XXXXXX")).string();
    const mode_t mode = newFileMode(out);
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return cannotWrite(out, std::strerror(errno));
    // mkstemp makes the file for its owner alone, hence the fchmod. The chain stops at the first
    // step that fails, and errno is kept before close can change it.
    bool written = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int error = errno;
    // close can bring up a late write error; it counts just when nothing failed before, so that
    // the first cause is the one reported.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temp.c_str(), out.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return cannotWrite(out, std::strerror(error));
    }
    return 0;
}

}  // namespace

int printLevelLink(const std::string& name, const std::string& bytes, const std::string& pageUrl) {
    // Tested first, because levelLink requires a level that passes.
    std::string problem = linkedLevelProblem(bytes);
    if (!problem.empty()) {
        std::fprintf(stderr, "gloz4-level: %s cannot travel as a level link: %s\n",
                     shown(name).c_str(), problem.c_str());
        return 1;
    }
    std::string link = levelLink(pageUrl, bytes) + "\n";
    // Output is buffered, so a full disk may show up no earlier than at the flush.
    if (std::fwrite(link.data(), 1, link.size(), stdout) != link.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gloz4-level: cannot write standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

int writeLinkedLevel(const std::string& link, const std::string& out) {
    std::string level;
    std::string problem;
    // The link is decoded and checked in full before out is touched, so a damaged one leaves an
    // old file as it was.
    if (!levelFromLink(link, level, problem)) {
        std::fprintf(stderr, "gloz4-level: damaged level link: %s\n", problem.c_str());
        return 1;
    }
    if (out != "-") return writeSafely(out, level);
    if (std::fwrite(level.data(), 1, level.size(), stdout) != level.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gloz4-level: cannot write standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace levelTool
