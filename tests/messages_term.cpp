// Names with escape sequences in them, quoted by the programs' messages: every
// control code reaches the terminal as the glyph the game's screen shows for it,
// never as a byte that would steer the terminal (retitle it, turn on mouse
// reports in the shell).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "termFixtures_term.h"

namespace {

using namespace termtest;

// Retitles the terminal and turns on mouse reports; and as the game shows it.
const std::string evil = "\x1b]2;PWNED\x07\x1b[?1000h";
const std::string shown = "←]2;PWNED•←[?1000h";

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // standard output and error, as the terminal gets them
};

// Runs a program in dir with no terminal, standard input empty, with env's
// variables set (NAME=VALUE) and unset (NAME alone).
ProgramRun runProgram(const fs::path& dir, const std::vector<std::string>& argv,
                      const std::vector<std::string>& env, const char* stdoutTo = nullptr) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(97);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        if (stdoutTo) {
            const int to = open(stdoutTo, O_WRONLY);
            if (to < 0 || dup2(to, 1) < 0) _exit(96);
        }
        close(out[0]);
        for (const auto& e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(98);
    }
    close(out[1]);
    ProgramRun r;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

struct MessageCase {
    const char* name;
    // The program's arguments and environment, given the test's folder.
    std::function<std::vector<std::string>(const fs::path&)> argv;
    std::vector<std::string> env;
    int exitCode;
    std::string expected;  // the whole output, or else what each of its lines starts with
    bool whole = true;
};

// A link to program in dir under a name made of escape sequences.
std::string linkedAs(const fs::path& dir, const char* program, const std::string& suffix) {
    const fs::path link = dir / (std::string(fs::path(program).filename()) + suffix);
    fs::create_symlink(program, link);
    return link.string();
}

std::vector<MessageCase> messageCases() {
    std::vector<MessageCase> cases = {
        {"GamePcNamedByALink",
         [](const fs::path& d) {
             return std::vector<std::string>{linkedAs(d, GLOZ_GAME_PC, evil)};
         },
         {},
         1,
         "gloz4-pc" + shown + ": needs a terminal (standard input and output must be one)\n"},
        {"GamePalmNamedByALink",
         [](const fs::path& d) {
             return std::vector<std::string>{linkedAs(d, GLOZ_GAME_PALM, evil)};
         },
         {},
         1,
         "gloz4-palm" + shown + ": needs a terminal (standard input and output must be one)\n"},
        {"GameRecordingInAFolderThatIsNotThere",
         [](const fs::path&) { return std::vector<std::string>{GLOZ_GAME_PC}; },
         {"GLOZ_RECORD=" + evil + "/run.keys"},
         1,
         "GLOZ_RECORD: cannot write " + shown + "/run.keys: No such file or directory\n"},
        {"LevelToolCheckOfAMissingFile",
         [](const fs::path&) {
             return std::vector<std::string>{GLOZ_LEVEL_TOOL, "check", evil + ".glz"};
         },
         {},
         1,
         "gloz4-level: cannot read " + shown + ".glz: No such file or directory\n"},
        {"LevelToolCheckOfALevelWithProblems",
         [](const fs::path& d) {
             std::ofstream(d / (evil + ".glz"), std::ios::binary) << "\r\n";
             return std::vector<std::string>{GLOZ_LEVEL_TOOL, "check", evil + ".glz"};
         },
         {},
         1,
         shown + ".glz:",
         false},
        {"LevelToolUnknownOption",
         [](const fs::path&) {
             return std::vector<std::string>{GLOZ_LEVEL_TOOL, "--x" + evil};
         },
         {},
         2,
         "gloz4-level: unknown option '--x" + shown + "'\nTry 'gloz4-level --help'.\n"},
        {"DemoRunnerScriptThatIsNotThere",
         [](const fs::path&) {
             return std::vector<std::string>{GLOZ_DEMO_PC, evil + ".keys"};
         },
         {},
         2,
         "cannot read script " + shown + ".keys\n"},
    };
#ifdef GLOZ_PC_SDL
    cases.push_back(
        {"WindowNamedByALink",
         [](const fs::path& d) { return std::vector<std::string>{linkedAs(d, GLOZ_PC_SDL, evil)}; },
         {"DISPLAY", "WAYLAND_DISPLAY"},
         1,
         "gloz4-pc-sdl" + shown +
             ": needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"});
#endif
    return cases;
}

class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, ShowNamesAsTheGameDoes) {
    const MessageCase& c = GetParam();
    TempDir dir;
    const ProgramRun r = runProgram(dir.path, c.argv(dir.path), c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << "no ESC byte: " << r.output;
    EXPECT_EQ(r.output.find('\x07'), std::string::npos) << "no BEL byte: " << r.output;
    EXPECT_NE(r.output.find(shown), std::string::npos) << "the name, as the game shows it";
    if (c.whole) {
        EXPECT_EQ(r.output, c.expected);
    } else {
        std::istringstream lines(r.output);
        std::string line;
        while (std::getline(lines, line)) EXPECT_EQ(line.rfind(c.expected, 0), 0u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Messages, ::testing::ValuesIn(messageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Output that cannot be written (a full disk) is never taken for output given:
// a message and a failing exit code, not a cut-off proof or check passed as whole.
TEST(WriteErrors, AFullStandardOutputFailsTheRun) {
    TempDir dir;
    std::ofstream(dir.path / "bad.glz", std::ios::binary) << "\r\n";
    const std::string levels = std::string(GLOZ_SOURCE_DIR) + "/levels";
    const struct {
        const char* what;
        std::vector<std::string> argv;
        std::string message;
    } cases[] = {
        {"gloz4-level check",
         {GLOZ_LEVEL_TOOL, "check", "bad.glz"},
         "gloz4-level: cannot write standard output: No space left on device\n"},
        {"gloz4-level to-text",
         {GLOZ_LEVEL_TOOL, "to-text", levels + "/first.glz"},
         "gloz4-level: cannot write standard output: No space left on device\n"},
        {"gloz4-pc-demo",
         {GLOZ_DEMO_PC, levels + "/first.glz", levels + "/proofs/first.keys"},
         "cannot write standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun r = runProgram(dir.path, c.argv, {}, "/dev/full");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.output, c.message);
    }
}

}  // namespace
