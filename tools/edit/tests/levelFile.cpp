// The level file on disk: what the editor agrees to open, how much of it it
// reads, what it takes as read-only, which leftovers of its own it clears, and
// the rescue of unsaved work as a signal handler writes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/endingSignal.h"
#include "tests/termFixtures_term.h"
#include "tools/edit/editLevel.h"
#include "tools/edit/levelFile.h"
#include "tools/edit/programs.h"

namespace {

using namespace termtest;
using Kind = edit::LevelFile::Kind;

const fs::path shippedDir = fs::path(GLOZ_SOURCE_DIR) / "levels";

// A process id that was ours a moment ago and is gone now.
pid_t goneProcess() {
    // The child leaves at once through _exit, which skips the exit handlers and the stdio buffers
    // copied from the test program.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    // Reaping matters: an ended child that nobody has waited for is still a zombie, and its number
    // would still count as a process in use.
    waitpid(pid, nullptr, 0);
    return pid;
}

// One row of the table below: make puts something, or nothing, at level.glz in a fresh folder, and
// kind and size are what readLevelFile must then report.
struct OpenCase {
    const char* name;
    std::function<void(const fs::path& dir)> make;  // makes dir/level.glz
    Kind kind;
    size_t size;  // of the bytes read
};

// googletest finds this by the argument's type, so it has to stay in the namespace of OpenCase. A
// failing case is then shown by its name instead of as raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be read straight away. Binary mode keeps line ends as given, and an existing file is replaced.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The rows around the limit come as a pair: exactly levelFileLimit bytes is still a level, one
// byte more is tooLong. Whatever is refused is expected to come back with no bytes at all, hence
// size 0.
const OpenCase openCases[] = {
    {"ShippedLevel",
     [](const fs::path& d) { fs::copy_file(shippedDir / "first.glz", d / "level.glz"); },
     Kind::level, 840},
    {"LevelWithLfLineEnds",
     [](const fs::path& d) {
         std::string lf;
         // 20 rows of 40 characters and one line-end byte each: 20 * 41 = 820, the size expected
         // below.
         for (int y = 0; y < 20; ++y) lf += std::string(40, '#') + "\n";
         writeBytes(d / "level.glz", lf);
     },
     Kind::level, 820},
    {"FileOfTheLimit",
     [](const fs::path& d) { writeBytes(d / "level.glz", std::string(edit::levelFileLimit, ' ')); },
     Kind::level, edit::levelFileLimit},
    {"FileOneBytePastTheLimit",
     [](const fs::path& d) {
         writeBytes(d / "level.glz", std::string(edit::levelFileLimit + 1, ' '));
     },
     Kind::tooLong, 0},
    {"SparseFileOf8GiB",
     [](const fs::path& d) {
         writeBytes(d / "level.glz", "");
         // resize_file needs an existing file, so an empty one is written first; the growth is a
         // hole that takes next to no disk space. The shift is done in uintmax_t because 8 << 30
         // does not fit an int. The size is twice 2^32, so a length cut to 32 bits would read as 0
         // and pass for an empty file.
         fs::resize_file(d / "level.glz", uintmax_t{8} << 30);
     },
     Kind::tooLong, 0},
    {"Folder", [](const fs::path& d) { fs::create_directory(d / "level.glz"); }, Kind::folder, 0},
    // No writer: opened without waiting for one, or this test would hang.
    {"FifoWithoutAWriter",
     [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "level.glz").c_str(), 0644), 0); },
     Kind::notRegular, 0},
    {"LinkToAFifo",
     [](const fs::path& d) {
         ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0644), 0);
         // The target is relative, so it is looked up in the link's own folder, where the pipe was
         // just made.
         fs::create_symlink("pipe", d / "level.glz");
     },
     Kind::notRegular, 0},
    {"CharacterDevice", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "level.glz"); },
     Kind::notRegular, 0},
    {"Missing", [](const fs::path&) {}, Kind::missing, 0},
    {"DanglingLink", [](const fs::path& d) { fs::create_symlink("nowhere", d / "level.glz"); },
     Kind::missing, 0},
};

// Holds nothing of its own; it only ties the tests to their OpenCase parameter.
class OpenLevelFile : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenLevelFile, OpensOnlyARegularFileOfALevelsSize) {
    const OpenCase& c = GetParam();
    TempDir dir;
    // An ASSERT inside make returns from the lambda only. This wrapper stops the test as well, so
    // that a setup that failed is not judged as if it were the case.
    ASSERT_NO_FATAL_FAILURE(c.make(dir.path));
    const edit::LevelFile f = edit::readLevelFile((dir.path / "level.glz").string());
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.bytes.size(), c.size);
    // A missing file raises no objection either: whyNotALevel has to give an empty text for it
    // just as for a level, and a reason for every other kind in the table.
    const bool level = c.kind == Kind::level || c.kind == Kind::missing;
    EXPECT_EQ(edit::whyNotALevel(f).empty(), level) << edit::whyNotALevel(f);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenLevelFile, testing::ValuesIn(openCases),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                             // googletest accepts only letters, digits and underscores here, and
                             // each name once, so a new row needs a unique name without spaces or
                             // dashes.
                             return std::string(info.param.name);
                         });

// The kinds are set by hand, so no disk is involved. Only unreadable draws its text from the error
// field, here the system's own wording for EACCES.
TEST(LevelFile, ReasonsReadAsTheLevelToolWordsThem) {
    edit::LevelFile f;
    f.kind = Kind::notRegular;
    EXPECT_EQ(edit::whyNotALevel(f), "not a regular file");
    f.kind = Kind::folder;
    EXPECT_EQ(edit::whyNotALevel(f), "a folder");
    f.kind = Kind::tooLong;
    EXPECT_EQ(edit::whyNotALevel(f), "too long for a level (over 1024 bytes)");
    f.kind = Kind::unreadable;
    f.error = EACCES;
    EXPECT_EQ(edit::whyNotALevel(f), "Permission denied");
}

// The one byte past the limit is what tells a file of exactly the limit from a longer one. A pipe
// shows how much was really taken, because bytes that were read are gone from it.
TEST(LevelFile, ReadsNoMoreThanOneBytePastTheLimit) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string sent(5000, 'x');
    // 5000 bytes fit into the pipe's buffer, so this write returns although nobody is reading yet.
    ASSERT_EQ(write(fds[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::string got;
    ASSERT_TRUE(edit::readAtMost(fds[0], edit::levelFileLimit, got));
    EXPECT_EQ(got.size(), edit::levelFileLimit + 1);
    // The second read asks for more than is left, so it needs an end of file to stop at. With this
    // end still open it would wait forever.
    close(fds[1]);
    std::string rest;
    ASSERT_TRUE(edit::readAtMost(fds[0], sent.size(), rest));
    // With the limit of 1024, the first call took 1025 bytes, and 5000 - 1024 - 1 = 3975 remain.
    EXPECT_EQ(rest.size(), sent.size() - edit::levelFileLimit - 1) << "the rest left unread";
    close(fds[0]);
}

TEST(LevelFile, ReadOnlyIsAFileWithoutWritePermission) {
    TempDir dir;
    const fs::path file = dir.path / "level.glz";
    EXPECT_FALSE(edit::isReadOnly(file.string())) << "missing";
    writeBytes(file, "x");
    // Set outright, because the mode a new file gets depends on the umask of whoever runs the
    // tests.
    fs::permissions(file, fs::perms(0644));
    EXPECT_FALSE(edit::isReadOnly(file.string()));
    // Root could write it, but nobody is meant to.
    fs::permissions(file, fs::perms(0444));
    EXPECT_TRUE(edit::isReadOnly(file.string()));
    EXPECT_FALSE(edit::isReadOnly(dir.path.string())) << "a folder is no file to save";
}

// Of the files in a folder, those a new save of level.glz clears away: its own
// temporary names whose process is gone, and nothing else.
TEST(LevelFile, ASaveClearsOnlyItsOwnStaleTemporaryFiles) {
    TempDir dir;
    const std::string gone = std::to_string(goneProcess());
    // The parent process stands for another program that is still running.
    const std::string live = std::to_string(getppid());
    struct Entry {
        std::string name;
        bool stays;
    };
    // A name that goes has the form .level.glz.save-PID-TRY, both parts digits only, with a PID no
    // longer in use: for process 4321, .level.glz.save-4321-0. The rows that stay each break one
    // part of that.
    const std::vector<Entry> entries = {
        {".level.glz.save-" + gone + "-0", false},
        {".level.glz.save-" + gone + "-17", false},
        {".level.glz.save-" + live + "-0", true},            // still saving
        {".other.glz.save-" + gone + "-0", true},            // another file's
        {"level.glz.save-" + gone + "-0", true},             // not hidden
        {".level.glz.save-" + gone + "-0x", true},           // more after it
        {".level.glz.save-" + gone + "-", true},             // no try number
        {".level.glz.save--0", true},                        // no process
        {".level.glz.save-" + gone + "0000000000-0", true},  // too long a number
        {".level.glz.save-+" + gone + "-0", true},           // not digits only
        {".level.glz.unsaved.save-" + gone + "-0", true},    // the rescue's own
    };
    for (const Entry& e : entries) writeBytes(dir.path / e.name, "left over");
    // A folder of the name is no file a save left.
    fs::create_directory(dir.path / (".level.glz.save-" + gone + "-1"));
    writeBytes(dir.path / "level.glz", "old");

    std::string error;
    // The clearing is part of saving, so this one call is what both the leftovers and the new
    // content are checked against.
    ASSERT_TRUE(edit::saveFile((dir.path / "level.glz").string(), "new", error)) << error;
    for (const Entry& e : entries) EXPECT_EQ(fs::exists(dir.path / e.name), e.stays) << e.name;
    EXPECT_TRUE(fs::is_directory(dir.path / (".level.glz.save-" + gone + "-1")));
    EXPECT_EQ(readFile(dir.path / "level.glz"), "new");
}

// makeTempDir does the clearing, in whatever folder TMPDIR names, before or while it makes its
// own. The names that go are gloz4-edit-PID-XXXXXX, with a gone process and the six letters or
// digits mkdtemp fills in.
TEST(LevelFile, ATestRunClearsOnlyItsOwnStaleFolders) {
    TempDir tmp;
    const std::string gone = std::to_string(goneProcess());
    const std::string live = std::to_string(getppid());
    struct Entry {
        std::string name;
        bool stays;
    };
    const std::vector<Entry> entries = {
        {"gloz4-edit-" + gone + "-aB3xYz", false},
        {"gloz4-edit-" + live + "-aB3xYz", true},    // still running
        {"gloz4-edit-aB3xYz", true},                 // no process in the name
        {"gloz4-edit-" + gone + "-aB3xY", true},     // too short
        {"gloz4-edit-" + gone + "-aB3xYz1", true},   // too long
        {"gloz4-edit-" + gone + "-aB3x.z", true},    // not mkdtemp's letters
        {"gloz4-editor-" + gone + "-aB3xYz", true},  // another name
    };
    for (const Entry& e : entries) {
        fs::create_directory(tmp.path / e.name);
        // The folders are not empty, so removing a stale one has to take its contents too.
        writeBytes(tmp.path / e.name / "level.glz", "played");
    }
    // A file or a link of the name is nothing a run made; a link's target stays.
    writeBytes(tmp.path / ("gloz4-edit-" + gone + "-file00"), "a file");
    fs::create_directory(tmp.path / "kept");
    writeBytes(tmp.path / "kept" / "precious", "x");
    // The name fits the pattern in full, link00 being six characters, so only its being a link
    // keeps it. Following it would cost the file in kept.
    fs::create_directory_symlink(tmp.path / "kept", tmp.path / ("gloz4-edit-" + gone + "-link00"));

    const char* before = std::getenv("TMPDIR");
    // Copied, since the pointer from getenv need not outlast the setenv below. An unset variable
    // is told apart by before being null, and is later unset again rather than left empty.
    const std::string saved = before ? before : "";
    setenv("TMPDIR", tmp.path.c_str(), 1);
    const std::string made = edit::makeTempDir();
    // Put back before the first ASSERT: one that fails returns at once and would leave TMPDIR
    // pointing here for the rest of the run.
    if (before)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(fs::path(made).parent_path(), tmp.path);
    // rfind with position 0 can match only at the start, so a result of 0 means the name begins
    // with our own process id, the mark a later run uses to tell whether the folder is stale.
    EXPECT_EQ(
        fs::path(made).filename().string().rfind("gloz4-edit-" + std::to_string(getpid()) + "-", 0),
        0u)
        << made;
    for (const Entry& e : entries) EXPECT_EQ(fs::exists(tmp.path / e.name), e.stays) << e.name;
    EXPECT_TRUE(fs::exists(tmp.path / ("gloz4-edit-" + gone + "-file00")));
    EXPECT_TRUE(fs::is_symlink(tmp.path / ("gloz4-edit-" + gone + "-link00")));
    EXPECT_EQ(readFile(tmp.path / "kept" / "precious"), "x");
    edit::removeTree(made);
}

// Standard error of whatever runs, as a text.
std::string stderrOf(const std::function<void()>& run) {
    // A folder of its own, so the captured text never turns up among the files a test lists in its
    // level's folder.
    TempDir dir;
    const fs::path file = dir.path / "err";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The swap is made on descriptor 2 itself, so it also catches text sent by a plain write, past
    // any stream. The old descriptor is kept in saved and has to be put back before the file is
    // read.
    const int saved = dup(2);
    dup2(fd, 2);
    close(fd);
    run();
    dup2(saved, 2);
    close(saved);
    return readFile(file);
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    // Hidden names are listed too, so a temporary file left behind would show. The iterator gives
    // no set order, which is why the names are sorted.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// prepareRescue fixes the path and the program's name for the message, keepReady hands over the
// current bytes, and rescueNow writes them. What is held belongs to the whole process, not to a
// test, so each test here ends by holding nothing.
TEST(LevelFileRescue, KeepsWhatIsHeldAsASaveDoesAndSaysSo) {
    TempDir dir;
    const fs::path level = dir.path / "level.glz";
    edit::prepareRescue(level.string(), "gloz4-edit");
    EXPECT_EQ(edit::rescuePath(), level.string() + ".unsaved");

    // The flag decides, not the text: with false, the bytes given are not written.
    edit::keepReady(false, "nothing edited");
    std::string err = stderrOf([] { EXPECT_FALSE(edit::rescueNow()); });
    EXPECT_EQ(err, "");
    EXPECT_TRUE(filesIn(dir.path).empty()) << "nothing held, nothing written";

    edit::keepReady(true, "the first edit");
    // Each call replaces what was held before, so only the latest edit reaches the file.
    edit::keepReady(true, "the second edit");
    err = stderrOf([] { EXPECT_TRUE(edit::rescueNow()); });
    EXPECT_EQ(err, "gloz4-edit: unsaved changes kept in " + level.string() + ".unsaved\n");
    EXPECT_EQ(readFile(level.string() + ".unsaved"), "the second edit");
    EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"level.glz.unsaved"})
        << "no temporary file left";

    // An earlier rescue's permissions stay, as a save's do.
    fs::permissions(level.string() + ".unsaved", fs::perms(0600));
    edit::keepReady(true, "the third edit");
    stderrOf([] { EXPECT_TRUE(edit::rescueNow()); });
    EXPECT_EQ(readFile(level.string() + ".unsaved"), "the third edit");
    EXPECT_EQ(fs::status(level.string() + ".unsaved").permissions(), fs::perms(0600));

    // Undone back to the file: nothing left to keep.
    edit::keepReady(false, "");
    EXPECT_FALSE(edit::rescueNow());
}

TEST(LevelFileRescue, StepsAroundATakenTemporaryNameAndClearsStaleOnes) {
    TempDir dir;
    const fs::path level = dir.path / "level.glz";
    const std::string gone = std::to_string(goneProcess());
    const std::string stale = ".level.glz.unsaved.save-" + gone + "-0";
    // Our own process id with try number 0. The process is alive, so the name is not stale and
    // stays, and the rescue has to pick another.
    const std::string taken = ".level.glz.unsaved.save-" + std::to_string(getpid()) + "-0";
    writeBytes(dir.path / stale, "killed mid-way");
    writeBytes(dir.path / taken, "a save in progress");
    edit::prepareRescue(level.string(), "gloz4-edit");
    // Checked before any rescue: the clearing happens in prepareRescue, outside the signal
    // handler, where listing a folder is allowed.
    EXPECT_FALSE(fs::exists(dir.path / stale));
    edit::keepReady(true, "edit");
    stderrOf([] { EXPECT_TRUE(edit::rescueNow()); });
    EXPECT_EQ(readFile(level.string() + ".unsaved"), "edit");
    EXPECT_EQ(readFile(dir.path / taken), "a save in progress");
    edit::keepReady(false, "");
}

TEST(LevelFileRescue, AFailedRescueSaysWhy) {
    TempDir dir;
    // The folder nosuch is never made, so no file can be created in it and the message ends with
    // the system's text for that.
    const fs::path level = dir.path / "nosuch" / "level.glz";
    edit::prepareRescue(level.string(), "gloz4-edit-sdl");
    edit::keepReady(true, "edit");
    const std::string err = stderrOf([] { EXPECT_FALSE(edit::rescueNow()); });
    EXPECT_EQ(err, "gloz4-edit-sdl: unsaved changes lost: cannot write " + level.string() +
                       ".unsaved: No such file or directory\n");
    edit::keepReady(false, "");
}

TEST(LevelFileRescue, ANameWithControlBytesIsSaidInGlyphs) {
    TempDir dir;
    // Escape sequences a terminal would obey if they were printed raw: one sets the window title,
    // the other turns on mouse reports.
    const std::string name = "\x1b]2;PWNED\a\x1b[?1000h.glz";
    edit::prepareRescue((dir.path / name).string(), "gloz4-edit");
    edit::keepReady(true, "edit");
    const std::string err = stderrOf([] { EXPECT_TRUE(edit::rescueNow()); });
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\a'), std::string::npos) << err;
    // Each control byte is shown as one glyph, ← for escape and • for bell, and the rest of the
    // name is left as it is.
    EXPECT_NE(err.find("kept in " + dir.path.string() + "/←]2;PWNED•←[?1000h.glz.unsaved\n"),
              std::string::npos)
        << err;
    // Only the message is changed; the file on disk carries the name's real bytes.
    EXPECT_EQ(readFile(dir.path / (name + ".unsaved")), "edit");
    edit::keepReady(false, "");
}

// The whole way from a signal: the machine's handler runs the hook, which keeps
// the edit, and the process still dies of the signal.
TEST(LevelFileRescue, ASignalKeepsTheEditThenEndsTheProgramByItself) {
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        // A new folder for each signal, so a file kept for the one before cannot pass for this
        // one's. The child ends without running destructors, which leaves the folder to the
        // parent.
        TempDir dir;
        const fs::path level = dir.path / "level.glz";
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            edit::prepareRescue(level.string(), "gloz4-edit");
            edit::keepReady(true, "edit");
            // The edit and the hook are in place before the signals are caught, so a handler that
            // runs finds everything ready.
            posix::setEndingHook([](int) { edit::rescueNow(); });
            posix::catchEndingSignals();
            raise(sig);
            // Reached only if the signal did not end the child. It then exits normally, which the
            // parent sees as a failure, and does not go on to run the remaining tests a second
            // time.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // True only for a death by the signal itself; a handler that ended the program with an
        // exit code would not pass.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sigabbrev_np(sig);
        EXPECT_EQ(readFile(level.string() + ".unsaved"), "edit") << sigabbrev_np(sig);
    }
}

}  // namespace
