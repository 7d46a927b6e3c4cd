// GLOZ_RECORD in a pseudo-terminal of the test's own: the script is opened only
// once the game plays, so a program that refuses to start leaves an earlier one
// as it was; what is no regular file is refused at once, a pipe included,
// without waiting for a reader; a script that cannot be written (a file size
// limit of 0) costs the game nothing and is reported once, at exit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ptyProcess_term.h"
#include "termFixtures_term.h"

namespace {

using namespace termtest;

const std::string earlier =
    "# keys recorded by GLOZ_RECORD: tick key down|up, menu key, end tick\n"
    "3 Right down\n9 Right up\nend 20\n";

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// GLOZ_RECORD for the programs a test starts.
struct Recording {
    explicit Recording(const std::string& path) { setenv("GLOZ_RECORD", path.c_str(), 1); }
    ~Recording() { unsetenv("GLOZ_RECORD"); }
};

// The bytes that reached the terminal after the game gave it back.
std::string afterRestore(const std::string& out) {
    const size_t leave = out.rfind("\x1b[?1049l");
    return leave == std::string::npos ? out : out.substr(leave + 8);
}

struct RefusedStart {
    const char* name;
    std::vector<std::string> args;  // after the program
    int cols;
    std::string message;  // what the terminal is told
};

class RecordRefusedStart : public ::testing::TestWithParam<RefusedStart> {};

TEST_P(RecordRefusedStart, LeavesAnEarlierRecordingAsItWas) {
    const RefusedStart& c = GetParam();
    TempDir dir;
    std::ofstream(dir.path / "run.keys", std::ios::binary) << earlier;
    Recording rec("run.keys");
    std::vector<std::string> argv{GLOZ_GAME_PC};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PtyProcess::Options options;
    options.cols = c.cols;
    PtyProcess game(dir.path, argv, options);
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_NE(afterRestore(game.output()).find(c.message), std::string::npos) << game.output();
    EXPECT_EQ(readAll(dir.path / "run.keys"), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Record, RecordRefusedStart,
    ::testing::Values(
        RefusedStart{"BadCommandLine", {"a.glz", "b.glz"}, 40, "Bad command line!"},
        RefusedStart{"TerminalTooSmall", {}, 30, "needs a terminal of at least 40 x 25"},
        RefusedStart{"LevelThatCannotBeLoaded", {"nosuch.glz"}, 40, "Can't load: nosuch.glz"}),
    [](const auto& info) { return std::string(info.param.name); });

// What stands at the script's name and is no regular file: one line, exit 1,
// before the terminal is taken, and a pipe is never waited on.
TEST(Record, WhatIsNoRegularFileIsRefusedAtOnce) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a pipe with no reader", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
        {"a character device", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeLevel(dir.path / "quiet.glz", quietLevel());
        c.make(dir.path / "run.keys");
        Recording rec("run.keys");
        PtyProcess game(dir.path, {GLOZ_GAME_PC, "quiet.glz"}, {});
        EXPECT_EQ(game.exitCode(), 1) << "ends at once, waiting for nobody";
        EXPECT_EQ(game.output(), "GLOZ_RECORD: cannot write run.keys: not a regular file\r\n");
        EXPECT_EQ(game.output().find("\x1b[?1049h"), std::string::npos) << "terminal untouched";
    }
}

// With no file written at all (ulimit -f 0) the game plays and ends as ever; the
// failure is said once, on the restored terminal.
TEST(Record, AFileSizeLimitOfNothingCostsTheGameNothing) {
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    Recording rec("run.keys");
    PtyProcess::Options options;
    options.fileSizeLimit = 0;
    PtyProcess game(dir.path, {GLOZ_GAME_PC, "quiet.glz"}, options);
    ASSERT_TRUE(game.waitFor([&] { return game.screen().row(20) == banner; }));
    game.send("\x1b[67;1u\x1b[67;1:3u");  // a key or two to record, as presses and releases
    game.run(300);
    game.send("\x1b[27u");
    EXPECT_EQ(game.exitCode(), 0) << game.output();
    EXPECT_EQ(afterRestore(game.output()),
              "GLOZ_RECORD: cannot write run.keys: File too large\r\n");
    EXPECT_EQ(readAll(dir.path / "run.keys"), "");
}

}  // namespace
