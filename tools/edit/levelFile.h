// The level file as the editor meets it on disk: opened only when it is a
// regular file of a level's size, checked again before a save writes over it,
// the temporary files of a save killed mid-way cleared away, and unsaved work
// kept ready to be written from a signal handler.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace edit {

// The most a level file may hold: a level is 840 bytes in its shipped form; a
// kilobyte leaves room for a closing Ctrl-Z, a stray blank line or a DOS
// editor's padding. Of a longer file no more than one byte past it is read.
constexpr size_t levelFileLimit = 1024;

struct LevelFile {
    enum class Kind { level, missing, folder, notRegular, tooLong, unreadable };
    Kind kind = Kind::missing;
    std::string bytes;  // a level's
    int error = 0;      // for unreadable: the errno
};

// What path holds: a device or a FIFO is never read (nor waited for), a file
// past the limit is read only as far as one byte beyond it.
LevelFile readLevelFile(const std::string& path);

// Why a file that is not a level cannot be edited, as a message's tail
// ("not a regular file"); empty for a level or a missing file.
std::string whyNotALevel(const LevelFile& f);

// Up to limit + 1 bytes from fd; false with errno set when a read fails.
bool readAtMost(int fd, size_t limit, std::string& bytes);

// Whether a save would write over a file that forbids it: one without write
// permission for us, or none for anyone (which root could otherwise write).
bool isReadOnly(const std::string& path);

// The temporary file of a save of file name in dir, made by process pid: n
// counts the tries when one of the name is there.
std::string saveTempName(const std::string& dir, const std::string& name, long pid, int n);

// Removes the temporary files that saves of name in dir left when they were
// killed mid-way: only names of exactly that form, regular files, whose process
// is gone. How many went.
int removeStaleSaves(const std::string& dir, const std::string& name);

// The rescue of unsaved work from a signal handler. prepareRescue, once at the
// start, fixes the rescue file (path + ".unsaved") and what the program says
// about it; keepReady after every change holds the level's bytes while they
// differ from the file, or nothing. rescueNow writes what is held as a save
// does (temporary file, then rename) with async-signal-safe calls only, and
// says so on standard error; false when nothing was held or it failed.
void prepareRescue(const std::string& path, const std::string& program);
void keepReady(bool edited, std::string_view bytes);
bool rescueNow();
// The rescue file's name, for the program's messages.
const std::string& rescuePath();

}  // namespace edit
