// gloz4-level on hostile input: a report one can read however bad the file,
// nothing but regular files read, and no byte of a file quoted as a control code.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tools/level/tests/levelFixtures.h"
#include "tools/level/tests/toolRun.h"

namespace {

using toolRun::LevelToolTest;

class Limits : public LevelToolTest {};

std::string lineOf(const std::string& file, int line, int column, const std::string& message) {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

// A hundred problems in full, in file order, then one line that counts the rest.
TEST_F(Limits, EachCommandShowsAHundredProblemsAndCountsTheRest) {
    // Line 5 of a clean level with 1000 CRs after its 40 tiles.
    std::vector<std::string> rows = fixtures::cleanRows();
    rows[4] += std::string(1000, '\r');
    const std::string crLevel = file("cr.glz", fixtures::levelFile(rows));
    const std::string nuls = file("nul.txt", std::string(1'000'000, '\0'));

    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool onStdout;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases;
    {
        Case c{"from-text of a million NULs", {"from-text", nuls}, false, {}};
        for (int col = 1; col <= 100; ++col)
            c.expected.push_back(lineOf(nuls, 1, col, "U+0000 is no tile glyph"));
        c.expected.push_back(nuls + ": 999900 more problems not shown");
        cases.push_back(c);
    }
    {
        Case c{"to-text of a thousand CRs", {"to-text", crLevel}, false, {}};
        for (int col = 41; col <= 140; ++col)
            c.expected.push_back(
                lineOf(crLevel, 5, col, "code 13 (CR) cannot be a tile and has no glyph"));
        c.expected.push_back(crLevel + ": 900 more problems not shown");
        cases.push_back(c);
    }
    {
        // The CR at 5:41 and the line's length, both at 5:41, then 98 more CRs.
        const std::string cr =
            "code 13 (CR) cannot be a tile: the game drops it and the rest of the line moves left";
        Case c{"check of a thousand CRs", {"check", crLevel}, true, {}};
        c.expected.push_back(lineOf(crLevel, 5, 41, cr));
        c.expected.push_back(
            lineOf(crLevel, 5, 41,
                   "line has 1040 tiles; a level line has 40, and the game drops the rest"));
        for (int col = 42; col <= 139; ++col) c.expected.push_back(lineOf(crLevel, 5, col, cr));
        c.expected.push_back(crLevel + ": 901 more problems not shown");
        cases.push_back(c);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        toolRun::Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(toolRun::outputLines(c.onStdout ? r.out : r.err), c.expected);
        EXPECT_EQ(c.onStdout ? r.err : r.out, "");
    }
}

// Like the game, the tool reads only regular files: a pipe with no writer would
// block it for ever, a device might never end.
TEST_F(Limits, PipesAndDevicesAreRefused) {
    const std::string fifo = path("level.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/null")}) {
        for (const char* command : {"check", "to-text", "from-text"}) {
            SCOPED_TRACE(name + " " + command);
            // Should the tool open the pipe after all, an end of file lets it go on,
            // so that the test fails instead of hanging.
            std::atomic<bool> done{false};
            std::thread rescue([&] {
                for (int i = 0; i < 60 && !done; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (done) return;
                int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) close(fd);
            });
            toolRun::Result r = run({command, name});
            done = true;
            rescue.join();
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "gloz4-level: cannot read " + name + ": not a regular file\n");
        }
    }
}

// Characters of a text that are no glyph are named by number only: an escape
// sequence in the file never reaches the author's terminal.
TEST_F(Limits, ControlCharactersOfATextAreNamedNeverQuoted) {
    const std::string text = file("evil.txt",
                                  "\x1b]0;PWNED\x07\xC2\x9B"
                                  "31m\x7F\n");
    toolRun::Result r = run({"from-text", text});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(toolRun::outputLines(r.err), (std::vector<std::string>{
                                               lineOf(text, 1, 1, "U+001B is no tile glyph"),
                                               lineOf(text, 1, 10, "U+0007 is no tile glyph"),
                                               lineOf(text, 1, 11, "U+009B is no tile glyph"),
                                               lineOf(text, 1, 15, "U+007F is no tile glyph"),
                                           }));
}

}  // namespace
