// Runs gloz4-level as a process in a private folder, as a level author would.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace toolRun {

struct Result {
    int exitCode;  // -1 when the tool did not end normally
    std::string out;
    std::string err;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A fresh folder per test, removed afterwards; run() starts the tool in it.
class LevelToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/gloz4-level-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Writes a file in the test folder and gives its path.
    std::string file(const std::string& name, const std::string& bytes) const {
        writeFile(path(name), bytes);
        return path(name);
    }

    // Runs the tool with these arguments and this standard input.
    Result run(const std::vector<std::string>& args, const std::string& input = "") const {
        writeFile(path(".stdin"), input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, path(".stdin").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, path(".stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, path(".stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> words{GLOZ_LEVEL_TOOL};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, GLOZ_LEVEL_TOOL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        Result r{-1, "", ""};
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << GLOZ_LEVEL_TOOL;
            return r;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        r.out = readFile(path(".stdout"));
        r.err = readFile(path(".stderr"));
        return r;
    }

    std::string dir;
};

// The lines of a tool's output.
inline std::vector<std::string> outputLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) lf = text.size();
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

}  // namespace toolRun
