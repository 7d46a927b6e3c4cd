// Key scripts and the demo runner program.
#include <array>
#include <cstdio>
#include <memory>

#include "platform/keyScript.h"
#include "tests/support.h"
#include "tests/support/caseName.h"

namespace {

// One script, which may span several lines, and what it must parse to: timed keyboard bytes,
// characters for the menu, and the end tick, which is -1 when the script has no end line.
struct ParseCase {
    const char* line;
    std::vector<KeyEvent> events;
    std::vector<uint8_t> menu;
    int32_t endTick;
};

class ScriptLines : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptLines, Parse) {
    const ParseCase& c = GetParam();
    KeyScript s;
    std::string error;
    ASSERT_TRUE(parseKeyScript(c.line, s, error)) << c.line << ": " << error;
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(s.events.size(), c.events.size()) << c.line;
    for (size_t i = 0; i < c.events.size(); ++i) {
        EXPECT_EQ(s.events[i].tick, c.events[i].tick) << c.line;
        EXPECT_EQ(s.events[i].byte, c.events[i].byte) << c.line;
    }
    EXPECT_EQ(s.menuChars, c.menu) << c.line;
    EXPECT_EQ(s.endTick, c.endTick) << c.line;
}

// "up" adds 128 to the key's code, so Right gives 77 and then 205. Key names ignore case, while a
// menu letter keeps its own. A digit names the key and not a code: "1" gives 2. In the menu, keys
// such as Left become two characters, 0 and then the key's code.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLines,
    ::testing::Values(
        ParseCase{"0 Right down", {{0, 77}}, {}, -1},
        ParseCase{"6 Right up", {{6, 77 + 128}}, {}, -1},
        ParseCase{"10 K down\n11 k up", {{10, 37}, {11, 37 + 128}}, {}, -1},
        ParseCase{"3 esc down\n3 SPACE down", {{3, 1}, {3, 57}}, {}, -1},
        ParseCase{"1 Enter down\n1 Delete down\n1 F10 down", {{1, 28}, {1, 83}, {1, 68}}, {}, -1},
        ParseCase{"2 Up down\n2 Down down\n2 Left down", {{2, 72}, {2, 80}, {2, 75}}, {}, -1},
        ParseCase{
            "0 1 down\n0 0 down\n0 q down\n0 m down", {{0, 2}, {0, 11}, {0, 16}, {0, 50}}, {}, -1},
        ParseCase{"4 0x48 down\n4 0xE0 down", {{4, 0x48}, {4, 0xE0}}, {}, -1},
        ParseCase{"menu l\nmenu L\nmenu 3", {}, {'l', 'L', '3'}, -1},
        ParseCase{"menu Space\nmenu Enter\nmenu Esc", {}, {32, 13, 27}, -1},
        ParseCase{"menu Left\nmenu Delete\nmenu F10", {}, {0, 75, 0, 83, 0, 68}, -1},
        ParseCase{"menu Right\nmenu Up\nmenu Down", {}, {0, 77, 0, 72, 0, 80}, -1},
        ParseCase{"# only a comment\n\n   \nend 200  # trailing comment", {}, {}, 200},
        ParseCase{"\t7\tZ\tdown\r\nend 0\r\n", {{7, 44}}, {}, 0}),
    [](const auto& info) { return support::caseName(info.param.line); });

TEST(ScriptErrors, NameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 Right down\nx Right down", "script line 2:"},
        {"0 Nokey down", "script line 1: unknown key 'Nokey'"},
        {"0 Right sideways", "script line 1: expected down or up"},
        {"-1 Right down", "script line 1:"},
        {"# c\nend", "script line 2: expected: end TICK"},
        {"end 5 6", "script line 1:"},
        {"menu", "script line 1:"},
        {"menu ab", "script line 1: unknown key 'ab'"},
        {"0 Right", "script line 1:"},
        {"0 0x1 down", "script line 1: unknown key"},
        {"99999999999 Right down", "script line 1:"},
    };
    for (const auto& c : cases) {
        KeyScript s;
        std::string error;
        EXPECT_FALSE(parseKeyScript(c.text, s, error)) << c.text;
        // rfind with position 0 matches only at the start, so each case gives just the prefix of
        // the message it cares about and leaves the rest open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

// Runs the demo program; returns its exit code and what it printed.
std::pair<int, std::string> runDemoProgram(const std::string& args) {
    // The shell runs this line, so args may carry redirections such as "- < /dev/null". Error
    // output joins standard output, so messages from either can be checked. The child inherits the
    // working folder and finds the files the test wrote there.
    std::string cmd = std::string(GLOZ_DEMO) + " " + args + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    // release gives up ownership first, so the stream is closed once, here, where its status is
    // needed. The deleter only acts if the function is left early.
    int status = pclose(pipe.release());
    return {WEXITSTATUS(status), out};
}

// Exit code 2 covers every way the runner can fail to start here: a script that does not parse,
// too few or too many arguments, an unknown option and a script file that does not exist.
TEST_F(GameTest, DemoProgramUsageAndScriptErrors) {
    support::writeFile("bad.txt", "0 Right down\n1 Jump down\n");
    support::writeLevel("l.glz", {"████", "█☺¥█", "████"});
    auto [code, out] = runDemoProgram("l.glz bad.txt");
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("script line 2"), std::string::npos) << out;
    EXPECT_EQ(runDemoProgram("").first, 2);
    EXPECT_EQ(runDemoProgram("a b c").first, 2);
    EXPECT_EQ(runDemoProgram("--bogus x").first, 2);
    EXPECT_EQ(runDemoProgram("l.glz nosuch-script").first, 2);
}

// Two exit codes are in play. The runner's own is 0 once it has played the script, even when the
// game fails to load its level; the game's code appears in the report as an "exit" line. What the
// game printed comes before the report. /dev/null serves as an empty script.
TEST_F(GameTest, DemoProgramReadsStandardInputAndReportsTheGamesExit) {
    support::writeLevel("l.glz", {"████", "█☺¥█", "████"});
    auto [code, out] = runDemoProgram("l.glz - < /dev/null");
    EXPECT_EQ(code, 0);
    auto [code2, out2] = runDemoProgram("nosuch.glz - < /dev/null");
    EXPECT_EQ(code2, 0) << "the runner played the script";
    EXPECT_EQ(out2.rfind("Can't load: nosuch.glz\nscreen 80x25\n", 0), 0u) << out2;
    EXPECT_NE(out2.find("\nexit 1\n"), std::string::npos) << out2;
    support::writeFile("esc.txt", "2 Esc down\n");
    auto [code3, out3] = runDemoProgram("l.glz esc.txt");
    EXPECT_EQ(code3, 0);
    EXPECT_NE(out3.find("\nexit 0\n"), std::string::npos) << out3;
}

}  // namespace
