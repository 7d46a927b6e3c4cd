// The options file: what each file gives, what a save writes, and that a save
// that cannot finish leaves the stored options as they were.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>
#include <set>

#include "frontend/frontend.h"
#include "tests/support.h"
#include "tests/support/caseName.h"

namespace {

namespace fs = std::filesystem;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

struct Options {
    int16_t level;
    int16_t gameSpeed;
    uint8_t useColor;
    uint8_t keyRepeatDelay;
};

Options current() { return {level, gameSpeed, useColor, keyRepeatDelay}; }

void setOptions(const Options& o) {
    level = o.level;
    gameSpeed = o.gameSpeed;
    useColor = o.useColor;
    keyRepeatDelay = o.keyRepeatDelay;
}

// Values that no default and no test file holds, to show which bytes a load
// replaced.
constexpr Options before{0x7700, 0x6600, 0x55, 0x44};
constexpr uint8_t buildDefaultColor = build::palmtop ? 0 : 1;
constexpr Options defaults{1, 0, buildDefaultColor, 5};

struct LoadCase {
    const char* what;
    const char* file;  // nullptr: no gloz.cfg
    size_t size;
    Options expected;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

class LoadOptions : public GameTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadOptions, GivesTheDocumentedValues) {
    const LoadCase& c = GetParam();
    if (c.file) support::writeFile("gloz.cfg", std::string(c.file, c.size));
    setOptions(before);
    loadOptions();
    const Options got = current();
    EXPECT_EQ(got.level, c.expected.level) << c.what;
    EXPECT_EQ(got.gameSpeed, c.expected.gameSpeed) << c.what;
    EXPECT_EQ(got.useColor, c.expected.useColor) << c.what;
    EXPECT_EQ(got.keyRepeatDelay, c.expected.keyRepeatDelay) << c.what;
}

// Both builds run this table: a file means the same to either, only the
// default video mode differs.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadOptions,
    ::testing::Values(
        LoadCase{"no file", nullptr, 0, defaults},
        LoadCase{"the example", "\x00\x03\x00\xFF\xFF\x01\x05", 7, {3, -1, 1, 5}},
        LoadCase{"little-endian values", "\x00\x2C\x01\x01\x00\x00\x64", 7, {300, 1, 0, 100}},
        LoadCase{"signed level", "\x00\xFE\xFF\x00\x00\x01\x05", 7, {-2, 0, 1, 5}},
        LoadCase{"out of range taken as read", "\x00\x00\x00\x07\x00\x02\xC8", 7, {0, 7, 2, 200}},
        LoadCase{"empty file", "", 0, defaults},
        LoadCase{"first byte 1", "\x01\x03\x00\xFF\xFF\x01\x09", 7, defaults},
        LoadCase{"first byte 0xFF", "\xFF\x03\x00\xFF\xFF\x01\x09", 7, defaults},
        LoadCase{"one byte", "\x00", 1, before},
        LoadCase{"low byte of the level only", "\x00\x34", 2, {0x7734, 0x6600, 0x55, 0x44}},
        LoadCase{"low byte of the speed only", "\x00\x03\x00\xFF", 4, {3, 0x66FF, 0x55, 0x44}},
        LoadCase{"no delay", "\x00\x03\x00\xFF\xFF\x00", 6, {3, -1, 0, 0x44}},
        LoadCase{
            "bytes past the seventh ignored", "\x00\x02\x00\x01\x00\x00\x07\x09", 8, {2, 1, 0, 7}}),
    [](const auto& info) { return support::caseName(info.param.what); });

TEST_F(GameTest, FolderNamedLikeTheFileGivesTheDefaults) {
    fs::create_directory("gloz.cfg");
    setOptions(before);
    loadOptions();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(gameSpeed, 0);
    EXPECT_EQ(useColor, buildDefaultColor);
    EXPECT_EQ(keyRepeatDelay, 5);
}

TEST_F(GameTest, DefaultsAreTheBuildsOwn) {
    setOptions(before);
    defaultOptions();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(gameSpeed, 0);
    EXPECT_EQ(useColor, buildDefaultColor);
    EXPECT_EQ(keyRepeatDelay, 5);
    EXPECT_FALSE(fs::exists("gloz.cfg")) << "defaults are never written by themselves";
}

// The names in the test folder, links and folders included.
std::set<std::string> folderEntries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

struct SaveCase {
    Options options;
    const char* file;
};

TEST_F(GameTest, SaveWritesSevenBytesLittleEndian) {
    const SaveCase cases[] = {
        {{3, -1, 1, 5}, "\x00\x03\x00\xFF\xFF\x01\x05"},
        {{300, 1, 0, 100}, "\x00\x2C\x01\x01\x00\x00\x64"},
        {{-2, 0, 2, 0}, "\x00\xFE\xFF\x00\x00\x02\x00"},
        {{-32768, 32767, 255, 255}, "\x00\x00\x80\xFF\x7F\xFF\xFF"},
    };
    for (const auto& c : cases) {
        setOptions(c.options);
        saveOptions();
        EXPECT_EQ(support::readFile("gloz.cfg"), std::string(c.file, 7)) << c.options.level;
        setOptions(before);
        loadOptions();
        EXPECT_EQ(level, c.options.level);
        EXPECT_EQ(gameSpeed, c.options.gameSpeed);
        EXPECT_EQ(useColor, c.options.useColor);
        EXPECT_EQ(keyRepeatDelay, c.options.keyRepeatDelay);
    }
}

TEST_F(GameTest, SaveReplacesALongerFileAndLeavesNothingElse) {
    support::writeFile("gloz.cfg", std::string(100, '\x01'));
    setOptions({4, 0, 1, 9});
    saveOptions();
    EXPECT_EQ(support::readFile("gloz.cfg"), bytes({0, 4, 0, 0, 0, 1, 9}));
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

TEST_F(GameTest, SaveKeepsTheFilesPermissions) {
    support::writeFile("gloz.cfg", bytes({0, 1, 0, 0, 0, 1, 5}));
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions("gloz.cfg", mode);
    setOptions({2, 0, 1, 5});
    saveOptions();
    EXPECT_EQ(support::readFile("gloz.cfg"), bytes({0, 2, 0, 0, 0, 1, 5}));
    EXPECT_EQ(fs::status("gloz.cfg").permissions(), mode);
}

TEST_F(GameTest, SaveThroughALinkKeepsTheLink) {
    fs::create_directory("shared");
    support::writeFile("shared/options", bytes({0, 1, 0, 0, 0, 1, 5}));
    fs::create_symlink("shared/options", "gloz.cfg");
    setOptions({7, 1, 0, 3});
    saveOptions();
    EXPECT_TRUE(fs::is_symlink("gloz.cfg"));
    EXPECT_EQ(support::readFile("shared/options"), bytes({0, 7, 0, 1, 0, 0, 3}));
}

// Runs body in a child process, as an unprivileged user when the tests run as
// root (where permissions stop no write), and returns the child's exit code.
int inChild(const std::function<void()>& body, bool unprivileged) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (unprivileged && ::geteuid() == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
        }
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

const std::string stored = bytes({0, 3, 0, 0xFF, 0xFF, 1, 5});

void saveOther() {
    setOptions({9, 1, 0, 42});
    saveOptions();
}

// A gloz.cfg that links to something that is no options file (a level pack's
// gloz.cfg -> ../.bashrc) is replaced by a regular file of its own; what the link
// named stays byte for byte.
TEST_F(GameTest, LinkToAnythingButAnOptionsFileIsReplacedNotWrittenThrough) {
    struct Linked {
        const char* what;
        const char* link;                  // where gloz.cfg points
        std::function<void()> make;        // makes what it points at
        std::function<std::string()> now;  // what the test compares afterwards
    };
    const std::string profile = "export PATH=$HOME/bin:$PATH\nalias ll='ls -l'\n";
    const auto read = [](const char* f) { return [f] { return support::readFile(f); }; };
    const Linked cases[] = {
        {"a longer file", "other/.bashrc", [&] { support::writeFile("other/.bashrc", profile); },
         read("other/.bashrc")},
        {"a shorter file", "other/six", [] { support::writeFile("other/six", "sixsix"); },
         read("other/six")},
        {"an empty file", "other/empty", [] { support::writeFile("other/empty", ""); },
         read("other/empty")},
        {"an 8-byte file", "other/eight", [] { support::writeFile("other/eight", "12345678"); },
         read("other/eight")},
        {"a link to a longer file", "other/hop",
         [&] {
             support::writeFile("other/.bashrc", profile);
             fs::create_symlink(".bashrc", "other/hop");
         },
         read("other/.bashrc")},
        {"a folder", "other/folder", [] { fs::create_directory("other/folder"); },
         [] { return std::string(fs::is_directory("other/folder") ? "folder" : "gone"); }},
        {"a pipe", "other/pipe", [] { ASSERT_EQ(::mkfifo("other/pipe", 0600), 0); },
         [] { return std::string(fs::is_fifo("other/pipe") ? "pipe" : "gone"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("other");
        c.make();
        const std::string before = c.now();
        fs::create_symlink(c.link, "gloz.cfg");
        saveOther();
        EXPECT_EQ(c.now(), before) << "what the link named is as it was";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("gloz.cfg"))) << "the link is replaced";
        EXPECT_EQ(support::readFile("gloz.cfg"), bytes({0, 9, 0, 1, 0, 0, 42}));
        EXPECT_EQ(folderEntries(dir_), (std::set<std::string>{"gloz.cfg", "other"}))
            << "no temporary file left";
        fs::remove_all("other");
        fs::remove("gloz.cfg");
    }
}

// Whatever stands at a name a temporary file could have had, the save neither
// opens nor follows it: a link planted there leaves its target untouched.
TEST_F(GameTest, NothingPlantedBesideTheOptionsRedirectsTheSave) {
    struct Planted {
        const char* what;
        std::function<void()> plant;
    };
    const Planted cases[] = {
        {"a link to another file", [] { fs::create_symlink("victim", "gloz.cfg.tmp"); }},
        {"a dangling link", [] { fs::create_symlink("nowhere", "gloz.cfg.tmp"); }},
        {"a folder", [] { fs::create_directory("gloz.cfg.tmp"); }},
        {"a pipe", [] { ASSERT_EQ(::mkfifo("gloz.cfg.tmp", 0600), 0); }},
    };
    const std::string victim = "not options, and to stay so";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::writeFile("gloz.cfg", stored);
        support::writeFile("victim", victim);
        c.plant();
        saveOther();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("gloz.cfg")))
            << "gloz.cfg is no link to anything";
        EXPECT_EQ(support::readFile("gloz.cfg"), bytes({0, 9, 0, 1, 0, 0, 42}));
        EXPECT_EQ(support::readFile("victim"), victim);
        EXPECT_FALSE(fs::exists("nowhere"));
        EXPECT_EQ(folderEntries(dir_),
                  (std::set<std::string>{"gloz.cfg", "gloz.cfg.tmp", "victim"}));
        fs::remove_all("gloz.cfg.tmp");
    }
}

// A link whose file is not there yet stays a link, as a live one does: the save
// creates the file it names, following link after link.
TEST_F(GameTest, DanglingLinkStaysALinkAndItsFileIsMade) {
    fs::create_directory("shared");
    fs::create_symlink("shared/first", "gloz.cfg");
    fs::create_symlink("options", "shared/first");  // relative to shared/, where it lies
    saveOther();
    EXPECT_TRUE(fs::is_symlink("gloz.cfg"));
    EXPECT_TRUE(fs::is_symlink("shared/first"));
    EXPECT_EQ(support::readFile("shared/options"), bytes({0, 9, 0, 1, 0, 0, 42}));
    EXPECT_EQ(folderEntries(dir_ / "shared"), (std::set<std::string>{"first", "options"}));
    setOptions(before);
    loadOptions();
    EXPECT_EQ(level, 9) << "and the next menu reads it back through the links";
}

TEST_F(GameTest, LoopOfLinksWritesNothing) {
    fs::create_symlink("other.cfg", "gloz.cfg");
    fs::create_symlink("gloz.cfg", "other.cfg");
    saveOther();
    EXPECT_TRUE(fs::is_symlink("gloz.cfg"));
    EXPECT_TRUE(fs::is_symlink("other.cfg"));
    EXPECT_EQ(folderEntries(dir_), (std::set<std::string>{"gloz.cfg", "other.cfg"}));
}

// Two games leaving their menus at the same moments: every read between the saves
// and the file in the end are whole options of one game or the other.
TEST_F(GameTest, TwoGamesSavingAtOnceLeaveAWholeFile) {
    const std::string first = bytes({0, 1, 0, 0, 0, 1, 5});
    const std::string second = bytes({0, 2, 0, 1, 0, 0, 9});
    support::writeFile("gloz.cfg", first);
    constexpr int saves = 2000;
    pid_t games[2];
    for (int g = 0; g < 2; ++g) {
        std::fflush(nullptr);
        games[g] = ::fork();
        if (games[g] == 0) {
            setOptions(g == 0 ? Options{1, 0, 1, 5} : Options{2, 1, 0, 9});
            for (int i = 0; i < saves; ++i) saveOptions();
            ::_exit(0);
        }
    }
    int torn = 0;
    int running = 2;
    while (running > 0) {
        const std::string now = support::readFile("gloz.cfg");
        if (now != first && now != second) ++torn;
        for (pid_t& pid : games) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(torn, 0) << "a read saw a file that was neither game's options";
    const std::string last = support::readFile("gloz.cfg");
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(folderEntries(dir_), std::set<std::string>{"gloz.cfg"})
        << "no temporary file left behind";
}

TEST_F(GameTest, CutOffWriteKeepsTheOldFile) {
    support::writeFile("gloz.cfg", stored);
    // A file size limit of 3 bytes: the fourth byte fails as on a full disk.
    const int code = inChild(
        [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{3, 3};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(91);
            saveOther();
        },
        false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(support::readFile("gloz.cfg"), stored);
    EXPECT_EQ(folderEntries(dir_), std::set<std::string>{"gloz.cfg"})
        << "the temporary file is removed";
}

// A folder that takes no new file, around a gloz.cfg that may be written: the
// options are written over the file where it stands, as the game always saved.
TEST_F(GameTest, FolderThatTakesNoNewFileSavesInPlace) {
    struct Case {
        const char* what;
        std::string file;  // empty: no gloz.cfg
        fs::perms mode;
        std::string expected;  // empty: no gloz.cfg afterwards
    };
    const std::string saved = bytes({0, 9, 0, 1, 0, 0, 42});
    const Case cases[] = {
        {"seven bytes", stored, fs::perms::all, saved},
        {"a longer file is cut to seven", std::string(100, '\x01'), fs::perms::all, saved},
        {"a shorter file grows to seven", bytes({0, 3}), fs::perms::all, saved},
        {"written but not read", stored,
         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, saved},
        {"a file that may not be written stays", stored,
         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, stored},
        {"no file, and none made", "", fs::perms::all, ""},
    };
    const auto readAndSearch = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.empty()) {
            support::writeFile("gloz.cfg", c.file);
            fs::permissions("gloz.cfg", c.mode);
        }
        fs::permissions(dir_, readAndSearch);
        EXPECT_EQ(inChild(saveOther, true), 0);
        fs::permissions(dir_, fs::perms::owner_all);
        if (c.expected.empty()) {
            EXPECT_FALSE(fs::exists("gloz.cfg"));
            EXPECT_TRUE(folderEntries(dir_).empty());
        } else {
            fs::permissions("gloz.cfg", fs::perms::owner_all);
            EXPECT_EQ(support::readFile("gloz.cfg"), c.expected);
            EXPECT_EQ(folderEntries(dir_), std::set<std::string>{"gloz.cfg"});
        }
        fs::remove("gloz.cfg");
    }
}

TEST_F(GameTest, FileThatMayNotBeWrittenIsLeftAlone) {
    support::writeFile("gloz.cfg", stored);
    fs::permissions("gloz.cfg",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder itself may be written: only the file's own permission stops the save.
    fs::permissions(dir_, fs::perms::all);
    EXPECT_EQ(inChild(saveOther, true), 0);
    EXPECT_EQ(support::readFile("gloz.cfg"), stored);
    EXPECT_EQ(folderEntries(dir_), std::set<std::string>{"gloz.cfg"});
    // The same folder and file writable: the save goes through, so the permission
    // is what stopped it above.
    fs::permissions("gloz.cfg", fs::perms::all);
    EXPECT_EQ(inChild(saveOther, true), 0);
    EXPECT_EQ(support::readFile("gloz.cfg"), bytes({0, 9, 0, 1, 0, 0, 42}));
    fs::permissions(dir_, fs::perms::owner_all);
}

TEST_F(GameTest, FileThatMayBeWrittenButNotReadIsStillSaved) {
    support::writeFile("gloz.cfg", stored);
    fs::permissions("gloz.cfg",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    fs::permissions(dir_, fs::perms::all);
    EXPECT_EQ(inChild(saveOther, true), 0);
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(support::readFile("gloz.cfg"), bytes({0, 9, 0, 1, 0, 0, 42}));
    EXPECT_EQ(fs::status("gloz.cfg").permissions(),
              fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
}

}  // namespace
