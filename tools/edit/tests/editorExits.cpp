// gloz4-edit on a pseudo-terminal of the test's own: every way out keeps a real
// edit beside the level and nothing else; what is not a level is refused before
// anything is read or written; a save asks before it writes over a file changed
// on disk or a read-only one; no name reaches the terminal as control codes.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/ptyProcess_term.h"
#include "tests/termFixtures_term.h"

namespace {

using namespace termtest;

const fs::path shippedDir = fs::path(GLOZ_SOURCE_DIR) / "levels";

// The screen rows the editor speaks on, 0-based: the cursor's line, then the
// checker's two.
constexpr int infoRow = 22;

// first.glz with a diamond at 3:3, as "Down Right d" from the start leaves it.
std::string firstWithDiamond() {
    std::string bytes = readFile(shippedDir / "first.glz");
    bytes[2 * 42 + 2] = '\x04';
    return bytes;
}

// first.glz with LF line ends: the game reads it, the editor shows it, and only
// a save would rewrite it in the shipped form.
std::string firstWithLf() {
    std::string bytes = readFile(shippedDir / "first.glz");
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    return bytes;
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The names and contents of a folder's entries; of a large file, its size.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file())
            found[name] = "(not a file)";
        else if (e.file_size() > 65536)
            found[name] = std::to_string(e.file_size()) + " bytes";
        else
            found[name] = readFile(e.path());
    }
    return found;
}

// The editor on file in dir, on a terminal that reports no key releases, so that
// keys go as the bytes a plain terminal sends.
struct EditorPty {
    PtyProcess pty;
    EditorPty(const fs::path& dir, const std::string& file, int cols = 40, int rows = 25)
        : pty(dir, {GLOZ_EDIT, file}, options(cols, rows)) {}
    static PtyProcess::Options options(int cols, int rows) {
        PtyProcess::Options o;
        o.protocol = false;
        o.cols = cols;
        o.rows = rows;
        return o;
    }
    bool ready() {
        // The checker's word, or the note that a new level is not saved yet.
        return pty.waitFor(
            [&] {
                return !pty.screen().row(infoRow + 1).empty() ||
                       pty.screen().row(infoRow).rfind("New level", 0) == 0;
            },
            8000);
    }
    std::string message() const {
        std::string m;
        for (int y = infoRow; y < 25; ++y) {
            const std::string r = pty.screen().row(y);
            if (r.empty()) continue;
            m += (m.empty() || m.back() == ' ' ? "" : " ") + r;
        }
        return m;
    }
    bool says(const std::string& text) {
        return pty.waitFor([&] { return message().find(text) != std::string::npos; }, 8000);
    }
    // Down, Right and a diamond: 3:3 of first.glz, an edit; the diamond steps
    // the cursor on, Left brings it back to show it.
    bool edit() {
        pty.send("\x1b[B\x1b[Cd\x1b[D");
        return pty.waitFor([&] { return pty.screen().row(infoRow).rfind("3:3 ♦ diamond", 0) == 0; },
                           8000);
    }
    // What came after the terminal was given back.
    std::string afterLeaving() const {
        const std::string& out = pty.output();
        const size_t leave = out.rfind("\x1b[?1049l");
        return leave == std::string::npos ? "" : out.substr(leave + 8);
    }
};

// A way out of a running editor.
struct WayOut {
    const char* name;
    int signal;        // 0: keys instead
    const char* keys;  // sent to the terminal
    int exitCode;      // as the shell sees it
    bool keepsEdits;   // whether an edit is kept beside the level
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

const WayOut waysOut[] = {
    {"Hangup", SIGHUP, "", 128 + SIGHUP, true},
    {"Terminate", SIGTERM, "", 128 + SIGTERM, true},
    {"Interrupt", SIGINT, "", 128 + SIGINT, true},
    {"Quit", SIGQUIT, "", 128 + SIGQUIT, true},
    {"CtrlC", 0, "\x03", 130, true},
    // Chosen by the author: nothing is kept.
    {"EscThenQuitWithoutSaving", 0, "\x1b", 0, false},
};

class EditorWayOut : public testing::TestWithParam<WayOut> {
protected:
    void leave(EditorPty& e, bool edited) {
        const WayOut& w = GetParam();
        if (w.signal != 0) {
            kill(e.pty.pid(), w.signal);
            return;
        }
        e.pty.send(w.keys);
        if (w.keys[0] == '\x1b') {
            // Esc asks only when there is something to lose.
            if (edited) {
                ASSERT_TRUE(e.says("Quit without saving? (y/n)")) << e.message();
                e.pty.send("y");
            }
        }
    }
};

TEST_P(EditorWayOut, KeepsARealEditBesideTheLevel) {
    const WayOut& w = GetParam();
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    EditorPty e(dir.path, "first.glz");
    ASSERT_TRUE(e.ready());
    ASSERT_TRUE(e.edit());
    ASSERT_NO_FATAL_FAILURE(leave(e, true));
    EXPECT_EQ(e.pty.exitCode(8000), w.exitCode);
    EXPECT_FALSE(e.pty.screen().altScreen()) << "the terminal is given back";
    EXPECT_EQ(readFile(dir.path / "first.glz"), readFile(shippedDir / "first.glz"));
    const fs::path rescue = dir.path / "first.glz.unsaved";
    if (w.keepsEdits) {
        EXPECT_EQ(readFile(rescue), firstWithDiamond());
        EXPECT_NE(e.afterLeaving().find("gloz4-edit: unsaved changes kept in first.glz.unsaved"),
                  std::string::npos)
            << "said on the shell's screen: " << e.afterLeaving();
    } else {
        EXPECT_FALSE(fs::exists(rescue));
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : contents(dir.path)) names.push_back(name);
    const std::vector<std::string> expected =
        w.keepsEdits ? std::vector<std::string>{"first.glz", "first.glz.unsaved"}
                     : std::vector<std::string>{"first.glz"};
    EXPECT_EQ(names, expected) << "no temporary file left";
}

// The same ways out with nothing edited, on a level with LF line ends (which a
// save would rewrite, but which nobody changed) and on a new level.
TEST_P(EditorWayOut, KeepsNothingWhereNothingWasEdited) {
    const WayOut& w = GetParam();
    for (const bool newLevel : {false, true}) {
        SCOPED_TRACE(newLevel ? "new level" : "LF line ends");
        TempDir dir;
        if (!newLevel) writeBytes(dir.path / "first.glz", firstWithLf());
        const auto before = contents(dir.path);
        EditorPty e(dir.path, "first.glz");
        ASSERT_TRUE(e.ready());
        if (w.signal == 0 && w.keys[0] == '\x1b') {
            // Not the shipped form, or not saved yet: Esc asks all the same.
            e.pty.send(w.keys);
            ASSERT_TRUE(e.says("Quit without saving? (y/n)")) << e.message();
            e.pty.send("y");
        } else {
            ASSERT_NO_FATAL_FAILURE(leave(e, false));
        }
        EXPECT_EQ(e.pty.exitCode(8000), w.exitCode);
        EXPECT_EQ(contents(dir.path), before) << "nothing written";
        EXPECT_EQ(e.pty.output().find("unsaved changes"), std::string::npos) << e.afterLeaving();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EditorWayOut, testing::ValuesIn(waysOut),
                         [](const testing::TestParamInfo<WayOut>& info) {
                             return std::string(info.param.name);
                         });

// The process whose parent is pid, or 0.
pid_t childOf(pid_t pid) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readFile(e.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // ") S PPID ..."
        if (std::atol(stat.c_str() + close + 4) == pid) return std::atoi(name.c_str());
    }
    return 0;
}

// Whether pid has ended (gone, or a zombie waiting for its new parent).
bool ended(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
}

// The editor ended by a signal while its test run plays: the game it started
// ends first, giving the terminal back, and the editor then says what it kept.
// The editor runs from a shell with job control, as an author starts it, so that
// the terminal stays open after it.
TEST(EditorTestRun, EndsWithAnEditorEndedBySignal) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
        PtyProcess shell(dir.path,
                         {"/bin/sh", "-c",
                          "set -m; \"$0\" first.glz; echo \"editor ended $?\"; read x", GLOZ_EDIT},
                         EditorPty::options(40, 25));
        pid_t editor = 0;
        pid_t game = 0;
        // Whatever fails, nothing is left running in a job of its own.
        struct EndAtLast {
            const pid_t& pid;
            ~EndAtLast() {
                if (pid > 0 && !ended(pid)) kill(pid, SIGKILL);
            }
        } endEditor{editor}, endGame{game};
        ASSERT_TRUE(shell.waitFor(
            [&] {
                editor = childOf(shell.pid());
                return editor != 0 && !shell.screen().row(infoRow + 1).empty();
            },
            8000));
        shell.send("\x1b[B\x1b[Cd\x1b[D");
        ASSERT_TRUE(shell.waitFor(
            [&] { return shell.screen().row(infoRow).rfind("3:3 ♦ diamond", 0) == 0; }, 8000));
        shell.send("t");
        ASSERT_TRUE(shell.waitFor(
            [&] {
                for (int y = 0; y < 25; ++y)
                    if (shell.screen().row(y).find("Gloz 4.0g Beta") != std::string::npos)
                        return (game = childOf(editor)) != 0;
                return false;
            },
            8000))
            << "the test run's game";
        kill(editor, sig);
        ASSERT_TRUE(shell.waitFor(
            [&] { return shell.output().find("editor ended") != std::string::npos; }, 8000));
        EXPECT_NE(shell.output().find("editor ended " + std::to_string(128 + sig)),
                  std::string::npos);
        EXPECT_EQ(readFile(dir.path / "first.glz.unsaved"), firstWithDiamond());
        // Said once the game has given the terminal back (its last leaving of the
        // alternate screen), where the author sees it.
        const std::string& out = shell.output();
        const size_t kept = out.find("gloz4-edit: unsaved changes kept in first.glz.unsaved");
        EXPECT_NE(kept, std::string::npos) << out;
        EXPECT_LT(out.rfind("\x1b[?1049l"), kept) << out.substr(kept);
        EXPECT_TRUE(shell.waitFor([&] { return ended(game); }, 8000))
            << "the game plays on without its editor";
    }
}

// Where the editor cannot start, no edit can have been made.
TEST(EditorNeverStarted, WritesNothingWithoutATerminalOrOnATooSmallOne) {
    for (const bool newLevel : {false, true}) {
        SCOPED_TRACE(newLevel ? "new level" : "LF line ends");
        {
            TempDir dir;
            if (!newLevel) writeBytes(dir.path / "first.glz", firstWithLf());
            const auto before = contents(dir.path);
            int status = -1;
            const std::string err =
                run("cd " + quote(dir.path.string()) + " && " + quote(GLOZ_EDIT) +
                        " first.glz </dev/null 2>&1 >/dev/null",
                    &status);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err,
                      "gloz4-edit: needs a terminal (standard input and output must be one)\n");
            EXPECT_EQ(contents(dir.path), before) << "nothing written";
        }
        {
            TempDir dir;
            if (!newLevel) writeBytes(dir.path / "first.glz", firstWithLf());
            const auto before = contents(dir.path);
            EditorPty e(dir.path, "first.glz", 30, 20);
            EXPECT_EQ(e.pty.exitCode(8000), 1);
            EXPECT_NE(e.pty.output().find("needs a terminal of at least 40 x 25"),
                      std::string::npos)
                << e.pty.output();
            EXPECT_EQ(e.pty.output().find("unsaved changes"), std::string::npos);
            EXPECT_EQ(contents(dir.path), before) << "nothing written";
        }
    }
}

// An edit to a level with LF line ends is an edit like any other.
TEST(EditorNeverStarted, AnEditToAnLfLevelIsKeptInTheShippedForm) {
    TempDir dir;
    writeBytes(dir.path / "first.glz", firstWithLf());
    EditorPty e(dir.path, "first.glz");
    ASSERT_TRUE(e.ready());
    ASSERT_TRUE(e.edit());
    // Undone and done again: still the one edit.
    e.pty.send("u");
    ASSERT_TRUE(e.pty.waitFor([&] { return e.pty.screen().row(infoRow).rfind("3:3 ♦", 0) != 0; }));
    e.pty.send("y");
    ASSERT_TRUE(e.pty.waitFor([&] { return e.pty.screen().row(infoRow).rfind("3:3 ♦", 0) == 0; }));
    kill(e.pty.pid(), SIGTERM);
    EXPECT_EQ(e.pty.exitCode(8000), 128 + SIGTERM);
    EXPECT_EQ(readFile(dir.path / "first.glz.unsaved"), firstWithDiamond());
    EXPECT_EQ(readFile(dir.path / "first.glz"), firstWithLf());
}

TEST(EditorNeverStarted, AnEditUndoneIsNoEdit) {
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    EditorPty e(dir.path, "first.glz");
    ASSERT_TRUE(e.ready());
    ASSERT_TRUE(e.edit());
    e.pty.send("u");
    ASSERT_TRUE(e.pty.waitFor([&] { return e.pty.screen().row(infoRow).rfind("3:3 ♦", 0) != 0; }));
    kill(e.pty.pid(), SIGHUP);
    EXPECT_EQ(e.pty.exitCode(8000), 128 + SIGHUP);
    EXPECT_FALSE(fs::exists(dir.path / "first.glz.unsaved"));
}

// What is not a level file, for each editor: one line, exit 1, and the folder
// as it was. Nothing waits on the FIFO and nothing reads the 8 GiB file whole:
// each ends well within its limit.
struct NotALevel {
    const char* name;
    std::function<std::string(const fs::path& dir)> make;  // the argument
    const char* why;
};

void PrintTo(const NotALevel& c, std::ostream* os) { *os << c.name; }

const std::string escapes = "\x1b]2;PWNED\a\x1b[?1000h";
const std::string escapesShown = "←]2;PWNED•←[?1000h";

const NotALevel notALevel[] = {
    {"CharacterDevice", [](const fs::path&) { return std::string("/dev/zero"); },
     "not a regular file"},
    {"Fifo",
     [](const fs::path& d) {
         mkfifo((d / "pipe.glz").c_str(), 0644);
         return std::string("pipe.glz");
     },
     "not a regular file"},
    {"Folder",
     [](const fs::path& d) {
         fs::create_directory(d / "folder.glz");
         return std::string("folder.glz");
     },
     "a folder"},
    {"SparseFileOf8GiB",
     [](const fs::path& d) {
         writeBytes(d / "big.glz", "");
         fs::resize_file(d / "big.glz", uintmax_t{8} << 30);
         return std::string("big.glz");
     },
     "too long for a level (over 1024 bytes)"},
    {"OneBytePastTheLimit",
     [](const fs::path& d) {
         writeBytes(d / "long.glz", readFile(shippedDir / "first.glz") + std::string(185, '\x1a'));
         return std::string("long.glz");
     },
     "too long for a level (over 1024 bytes)"},
    {"FifoNamedWithEscapes",
     [](const fs::path& d) {
         mkfifo((d / (escapes + ".glz")).c_str(), 0644);
         return escapes + ".glz";
     },
     "not a regular file"},
    {"FolderNamedWithEscapes",
     [](const fs::path& d) {
         fs::create_directory(d / (escapes + ".glz"));
         return escapes + ".glz";
     },
     "a folder"},
};

struct Program {
    const char* name;
    const char* path;
};

std::vector<Program> editors() {
    std::vector<Program> p{{"gloz4-edit", GLOZ_EDIT}};
#ifdef GLOZ_EDIT_SDL
    p.push_back({"gloz4-edit-sdl", GLOZ_EDIT_SDL});
#endif
    return p;
}

class EditorRefuses : public testing::TestWithParam<NotALevel> {};

TEST_P(EditorRefuses, WhatIsNotALevelWithOneLineAndNothingWritten) {
    const NotALevel& c = GetParam();
    for (const Program& p : editors()) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const std::string arg = c.make(dir.path);
        const auto before = contents(dir.path);
        int status = -1;
        // No terminal and no display: a refusal comes before either is needed.
        const std::string err = run("cd " + quote(dir.path.string()) + " && DISPLAY= timeout 20 " +
                                        quote(p.path) + " " + quote(arg) + " </dev/null 2>&1",
                                    &status);
        EXPECT_EQ(status, 1);
        std::string shown = arg;
        if (shown.find('\x1b') != std::string::npos) shown = escapesShown + ".glz";
        EXPECT_EQ(err, std::string(p.name) + ": cannot read " + shown + ": " + c.why + "\n");
        EXPECT_EQ(contents(dir.path), before) << "nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, EditorRefuses, testing::ValuesIn(notALevel),
                         [](const testing::TestParamInfo<NotALevel>& info) {
                             return std::string(info.param.name);
                         });

// Ctrl-S where another program changed the file, or where it is read-only: the
// editor asks first, n keeps the file on disk, y writes over it.
struct Overwrite {
    const char* name;
    std::function<void(const fs::path& file)> change;  // after the editor read it
    const char* question;
};

void PrintTo(const Overwrite& c, std::ostream* os) { *os << c.name; }

const Overwrite overwrites[] = {
    {"ChangedOnDisk", [](const fs::path& f) { writeBytes(f, readFile(shippedDir / "second.glz")); },
     "first.glz changed on disk since it was opened. Overwrite it? (y/n)"},
    {"ReplacedOnDisk",
     [](const fs::path& f) {
         const fs::path other = f.parent_path() / "other";
         writeBytes(other, readFile(shippedDir / "second.glz"));
         fs::rename(other, f);
     },
     "first.glz changed on disk since it was opened. Overwrite it? (y/n)"},
    {"CutShortOnDisk", [](const fs::path& f) { writeBytes(f, ""); },
     "first.glz changed on disk since it was opened. Overwrite it? (y/n)"},
    {"ReadOnly", [](const fs::path& f) { fs::permissions(f, fs::perms(0444)); },
     "first.glz is read-only. Write over it? (y/n)"},
};

class EditorAsksBeforeSaving : public testing::TestWithParam<Overwrite> {};

TEST_P(EditorAsksBeforeSaving, OverAFileChangedOnDiskOrReadOnly) {
    const Overwrite& c = GetParam();
    TempDir dir;
    const fs::path file = dir.path / "first.glz";
    fs::copy_file(shippedDir / "first.glz", file);
    EditorPty e(dir.path, "first.glz");
    ASSERT_TRUE(e.ready());
    ASSERT_TRUE(e.edit());
    c.change(file);
    const std::string theirs = readFile(file);
    const fs::perms mode = fs::status(file).permissions();
    e.pty.send("\x13");
    ASSERT_TRUE(e.says(c.question)) << e.message();
    e.pty.send("n");
    ASSERT_TRUE(e.says("Not saved.")) << e.message();
    EXPECT_EQ(readFile(file), theirs) << "n keeps what is on disk";
    e.pty.send("\x13");
    ASSERT_TRUE(e.says(c.question)) << "asked again: " << e.message();
    e.pty.send("y");
    ASSERT_TRUE(e.says("Saved first.glz.")) << e.message();
    EXPECT_EQ(readFile(file), firstWithDiamond());
    EXPECT_EQ(fs::status(file).permissions(), mode) << "the file's permissions stay";
    // Once saved, the file holds what the editor wrote: no more questions
    // unless it is read-only.
    e.pty.send("\x1b[Cd\x1b[D");
    ASSERT_TRUE(
        e.pty.waitFor([&] { return e.pty.screen().row(infoRow).rfind("3:4 ♦ diamond", 0) == 0; }));
    e.pty.send("\x13");
    if (std::string(c.name) == "ReadOnly") {
        ASSERT_TRUE(e.says(c.question)) << e.message();
        e.pty.send("y");
    }
    ASSERT_TRUE(e.says("Saved first.glz.")) << e.message();
    e.pty.send("\x11");
    EXPECT_EQ(e.pty.exitCode(8000), 0);
}

INSTANTIATE_TEST_SUITE_P(Saves, EditorAsksBeforeSaving, testing::ValuesIn(overwrites),
                         [](const testing::TestParamInfo<Overwrite>& info) {
                             return std::string(info.param.name);
                         });

TEST(EditorSaves, AskWhenAFileAppearedWhereANewLevelWasToGoOrChangedAfterASave) {
    TempDir dir;
    const fs::path file = dir.path / "new.glz";
    EditorPty e(dir.path, "new.glz");
    ASSERT_TRUE(e.ready());
    ASSERT_TRUE(e.says("New level new.glz: not saved yet."));
    writeBytes(file, "someone else's");
    e.pty.send("\x13");
    ASSERT_TRUE(e.says("new.glz now exists on disk. Overwrite it? (y/n)")) << e.message();
    e.pty.send("y");
    ASSERT_TRUE(e.says("Saved new.glz.")) << e.message();
    writeBytes(file, "changed again");
    e.pty.send("s\x13");
    ASSERT_TRUE(e.says("new.glz changed on disk since it was saved. Overwrite it? (y/n)"))
        << e.message();
    e.pty.send("n");
    ASSERT_TRUE(e.says("Not saved."));
    EXPECT_EQ(readFile(file), "changed again");
    // Touched, not changed: saved without a question.
    e.pty.send("\x13");
    ASSERT_TRUE(e.says("Overwrite it?"));
    e.pty.send("y");
    ASSERT_TRUE(e.says("Saved new.glz."));
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
    // The start placed at 2:2 stepped the cursor on to 2:3.
    e.pty.send("\x1b[C");
    ASSERT_TRUE(e.pty.waitFor([&] { return e.pty.screen().row(infoRow).rfind("2:4 ", 0) == 0; }));
    e.pty.send("\x13");
    ASSERT_TRUE(e.says("Saved new.glz.")) << e.message();
    e.pty.send("\x11");
    EXPECT_EQ(e.pty.exitCode(8000), 0);
    // The closed box of a new level, its start at 2:2.
    std::string box;
    for (int y = 0; y < 20; ++y) {
        std::string row(40, '\xdb');
        if (y > 0 && y < 19) row.replace(1, 38, std::string(38, ' '));
        if (y == 1) row[1] = '\x01';
        box += row + "\r\n";
    }
    EXPECT_EQ(readFile(file), box);
}

TEST(EditorSaves, NeverReplaceWhatBecameAFifoOrAFolder) {
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        TempDir dir;
        const fs::path file = dir.path / "first.glz";
        fs::copy_file(shippedDir / "first.glz", file);
        EditorPty e(dir.path, "first.glz");
        ASSERT_TRUE(e.ready());
        ASSERT_TRUE(e.edit());
        fs::remove(file);
        if (fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        else
            fs::create_directory(file);
        e.pty.send("\x13");
        ASSERT_TRUE(e.says(fifo ? "Not saved: first.glz is not a regular file."
                                : "Not saved: first.glz is a folder."))
            << e.message();
        EXPECT_EQ(fifo ? fs::is_fifo(file) : fs::is_directory(file), true);
        // Still unsaved: the way out keeps it.
        e.pty.send("\x03");
        EXPECT_EQ(e.pty.exitCode(8000), 130);
        EXPECT_EQ(readFile(dir.path / "first.glz.unsaved"), firstWithDiamond());
    }
}

// Edits kept by an earlier run are pointed out before they could be replaced.
TEST(EditorNeverStarted, EditsKeptByAnEarlierRunAreSaidAtTheStart) {
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    writeBytes(dir.path / "first.glz.unsaved", firstWithDiamond());
    EditorPty e(dir.path, "first.glz");
    ASSERT_TRUE(
        e.says("first.glz.unsaved holds edits kept before; the next kept ones replace "
               "them."))
        << e.message();
    // Nothing edited in this run: the earlier edits stay as they were.
    e.pty.send("\x03");
    EXPECT_EQ(e.pty.exitCode(8000), 130);
    EXPECT_EQ(readFile(dir.path / "first.glz.unsaved"), firstWithDiamond());
}

// GLOZ_RECORD set in the author's shell is the game's, not the editor's: the
// editor's keys never replace an earlier script, and a name the game would
// refuse does not keep the editor from starting.
TEST(EditorKeys, GlozRecordInTheShellIsLeftToTheGame) {
    const struct {
        const char* what;
        const char* record;  // GLOZ_RECORD, in the level's folder
        bool folder;         // a folder by that name instead of a script
    } cases[] = {
        {"an earlier script", "run.keys", false},
        {"a folder", "keys", true},
    };
    const std::string earlier = "# an earlier game's keys\n0 Right down\nend 5\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
        if (c.folder)
            fs::create_directory(dir.path / c.record);
        else
            writeBytes(dir.path / c.record, earlier);
        setenv("GLOZ_RECORD", c.record, 1);
        EditorPty e(dir.path, "first.glz");
        unsetenv("GLOZ_RECORD");
        ASSERT_TRUE(e.ready()) << e.pty.output();
        ASSERT_TRUE(e.edit());
        e.pty.send("\x1b");
        ASSERT_TRUE(e.says("Quit without saving? (y/n)")) << e.message();
        e.pty.send("y");
        EXPECT_EQ(e.pty.exitCode(8000), 0);
        if (c.folder)
            EXPECT_TRUE(fs::is_directory(dir.path / c.record));
        else
            EXPECT_EQ(readFile(dir.path / c.record), earlier);
        EXPECT_EQ(e.pty.output().find("GLOZ_RECORD"), std::string::npos) << e.afterLeaving();
    }
}

// A save killed mid-way left its temporary file; the next save clears it.
TEST(EditorSaves, ClearTheTemporaryFileOfASaveKilledMidWay) {
    TempDir dir;
    fs::copy_file(shippedDir / "first.glz", dir.path / "first.glz");
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".first.glz.save-" + std::to_string(gone) + "-0";
    const std::string live = ".first.glz.save-" + std::to_string(getpid()) + "-0";
    writeBytes(dir.path / stale, "half a level");
    writeBytes(dir.path / live, "a save still going");
    EditorPty e(dir.path, "first.glz");
    ASSERT_TRUE(e.ready());
    ASSERT_TRUE(e.edit());
    e.pty.send("\x13");
    ASSERT_TRUE(e.says("Saved first.glz.")) << e.message();
    EXPECT_FALSE(fs::exists(dir.path / stale));
    EXPECT_EQ(readFile(dir.path / live), "a save still going");
    e.pty.send("\x11");
    EXPECT_EQ(e.pty.exitCode(8000), 0);
}

// A level named with escape bytes: what the editor says on the way out shows
// them as glyphs, and no byte of the name steers the terminal.
TEST(EditorNames, ReachTheTerminalAsGlyphsOnEveryWayOut) {
    const std::string name = escapes + ".glz";
    for (const char* way : {"ctrl-c", "SIGTERM"}) {
        SCOPED_TRACE(way);
        TempDir dir;
        fs::copy_file(shippedDir / "first.glz", dir.path / name);
        EditorPty e(dir.path, name);
        ASSERT_TRUE(e.ready());
        ASSERT_TRUE(e.edit());
        e.pty.send("\x13");
        // On the editor's own screen the bell shows as ?, never rung.
        ASSERT_TRUE(e.says("Saved ←]2;PWNED?←[?1000h.glz.")) << e.message();
        e.pty.send("\x1b[Dm\x1b[C");
        ASSERT_TRUE(
            e.pty.waitFor([&] { return e.pty.screen().row(infoRow).rfind("3:2 $", 0) == 0; }));
        if (std::string(way) == "ctrl-c")
            e.pty.send("\x03");
        else
            kill(e.pty.pid(), SIGTERM);
        EXPECT_NE(e.pty.exitCode(8000), -1);
        EXPECT_EQ(e.pty.output().find('\a'), std::string::npos) << "no bell rung";
        EXPECT_EQ(e.pty.output().find("\x1b]2;"), std::string::npos) << "no title set";
        const std::string after = e.afterLeaving();
        EXPECT_EQ(after.find('\x1b'), std::string::npos) << after;
        EXPECT_NE(after.find("unsaved changes kept in " + escapesShown + ".glz.unsaved"),
                  std::string::npos)
            << after;
        EXPECT_TRUE(fs::exists(dir.path / (name + ".unsaved")));
    }
}

}  // namespace
