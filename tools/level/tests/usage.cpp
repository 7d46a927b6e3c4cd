// gloz4-level on the command line: help, bad usage and files that cannot be read.
#include <string>
#include <vector>

#include "tools/level/tests/toolRun.h"

namespace {

class Usage : public toolRun::LevelToolTest {};

TEST_F(Usage, BadUsageExitsWithTwoAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string words;
    };
    // No level or text file is created for these cases, so exit code 2 instead of 1 shows that the
    // arguments are judged before a file is opened.
    const std::vector<Case> cases = {
        {{}, "no command"},
        {{"frobnicate", "a.glz"}, "unknown command 'frobnicate'"},
        {{"check"}, "no level file"},
        {{"to-text"}, "no file"},
        {{"from-text"}, "no file"},
        {{"to-text", "a.glz", "b.glz"}, "one file"},
        {{"from-text", "a.txt", "b.txt"}, "one file"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"check", "-x", "a.glz"}, "unknown option '-x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        toolRun::Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
}

TEST_F(Usage, HelpNamesEveryCommandAndTheRules) {
    // "check --help" names no file, which alone would be bad usage; the help request has to win.
    // Help that was asked for goes to standard output with code 0, unlike the usage errors.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"check", "--help"}}) {
        SCOPED_TRACE(args.front());
        toolRun::Result r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        for (const char* words :
             {"check FILE...", "to-text FILE", "from-text FILE", "count from 1", "CR LF", "U+2400",
              "U+00A0", "top row", "bottom row", "left column", "Exit codes"}) {
            EXPECT_NE(r.out.find(words), std::string::npos) << words;
        }
    }
}

TEST_F(Usage, DoubleDashEndsTheOptions) {
    // The returned path is ignored because it starts with a slash. The bare name, which looks like
    // an option, works since run() starts the tool in this folder.
    file("-odd.glz", "");
    toolRun::Result r = run({"check", "--", "-odd.glz"});
    // Code 1 rather than 2: the name was taken as a file, and an empty level has a finding at 1:1.
    EXPECT_EQ(r.exitCode, 1);
    // 13 is the length of the expected prefix, 8 for the name and 5 for the position.
    EXPECT_EQ(r.out.substr(0, 13), "-odd.glz:1:1:") << r.out << r.err;
}

TEST_F(Usage, FilesThatCannotBeReadExitWithOne) {
    for (const auto& command : {"check", "to-text", "from-text"}) {
        SCOPED_TRACE(command);
        toolRun::Result missing = run({command, path("missing")});
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(missing.out, "");
        EXPECT_NE(missing.err.find("cannot read " + path("missing")), std::string::npos)
            << missing.err;

        // A folder exists, and opening one for reading can succeed on Linux with only the read
        // failing, so this covers a different failure from the missing file.
        toolRun::Result folder = run({command, dir});
        EXPECT_EQ(folder.exitCode, 1);
        EXPECT_NE(folder.err.find("cannot read " + dir), std::string::npos) << folder.err;
    }
}

}  // namespace
