// The game's other programs, run by the editor from the folder it was started
// from (found by /proc/self/exe, never by the shell or PATH).
#pragma once
#include <string>
#include <vector>

namespace edit {

// The program beside the editor's own file; empty when it cannot be told. A
// program that the build tree keeps in a folder of its own is looked for there
// too (inBuildTree, relative to the editor's folder), when it is not beside.
std::string programBeside(const std::string& name, const std::string& inBuildTree = "");

struct RunResult {
    bool started = false;  // false: error says why
    bool timedOut = false;
    int exitCode = -1;   // -1: ended by a signal
    std::string output;  // standard output, when captured
    std::string error;
};

// Runs program with args in folder dir, with extra environment entries, and
// waits for it. With capture, its standard output comes back in the result and
// its standard error goes nowhere; otherwise it shares our terminal. A limit
// above zero ends it after that many seconds.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::vector<std::string>& env, bool capture,
                     int limitSeconds);

// A fresh private folder under the temporary folder, named for our process, and
// its removal. Making one first removes those of ours whose process is gone.
std::string makeTempDir();
// Those folders in parent: only names of exactly makeTempDir's form, folders of
// our own user, whose process is gone. How many went.
int removeStaleTempDirs(const std::string& parent);
void removeTree(const std::string& dir);

}  // namespace edit
