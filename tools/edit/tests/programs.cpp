// Running the game's programs from the editor: output, exit code, the time limit.
#include <gtest/gtest.h>

#include "tests/termFixtures_term.h"
#include "tools/edit/programs.h"

namespace {

using namespace termtest;

TEST(EditPrograms, RunsInTheFolderWithTheGivenEnvironment) {
    TempDir dir;
    // The three parts of the script each show one thing: pwd the folder, echo the added variable,
    // and exit 3 a code that a plain success could not give.
    const edit::RunResult r =
        edit::runProgram("/bin/sh", {"-c", "pwd; echo $GLOZ_TEST_VALUE; exit 3"}, dir.path.string(),
                         {"GLOZ_TEST_VALUE=given"}, true, 0);
    ASSERT_TRUE(r.started) << r.error;
    // The path is resolved first, since pwd may print the folder with its symbolic links followed.
    EXPECT_EQ(r.output, fs::canonical(dir.path).string() + "\ngiven\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.timedOut);
}

TEST(EditPrograms, AProgramPastItsLimitIsEnded) {
    TempDir dir;
    // With exec the shell becomes the sleep, so the process ended at the limit is the sleeper
    // itself and no child is left holding the output open. The echo comes first to show that
    // output from before the end is kept.
    const edit::RunResult r = edit::runProgram("/bin/sh", {"-c", "echo begun; exec sleep 30"},
                                               dir.path.string(), {}, true, 1);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1) << "ended by a signal";
    EXPECT_EQ(r.output, "begun\n");
}

TEST(EditPrograms, AMissingProgramIsSaidSo) {
    TempDir dir;
    const std::string missing = (dir.path / "gloz4-nothing").string();
    const edit::RunResult r = edit::runProgram(missing, {}, dir.path.string(), {}, true, 0);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, "cannot run " + missing + ": No such file or directory");
}

TEST(EditPrograms, ProgramsAreFoundBesideTheRunningOne) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The test binary's own name, joined to this folder, leads back to self, which gives the
    // second lookup a file sure to exist.
    const fs::path here = fs::path(self).parent_path();
    EXPECT_EQ(edit::programBeside("gloz4-x"), (here / "gloz4-x").string());
    // Not beside, but where the build tree keeps it.
    EXPECT_EQ(edit::programBeside("nowhere", fs::path(self).filename().string()), self);
}

}  // namespace
