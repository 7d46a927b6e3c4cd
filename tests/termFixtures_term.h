// Support for the terminal machine's end-to-end tests: shell commands, polling,
// a private temp folder, and the level fixtures the tests play.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"

namespace termtest {

namespace fs = std::filesystem;

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command; its standard output, and its exit status in status.
inline std::string run(const std::string& cmd, int* status = nullptr) {
    std::string outText;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return outText;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) outText.append(buf, n);
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return outText;
}

inline std::string readFile(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until ready() holds, for up to timeoutMs.
inline bool waitFor(const std::function<bool()>& ready, int timeoutMs = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
}

// A fresh folder for one test, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "gloz-term-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Writes a level from glyph rows, CR LF line ends.
inline void writeLevel(const fs::path& file, const std::vector<std::string>& rows) {
    std::ofstream f(file, std::ios::binary);
    for (const auto& r : rows) {
        for (size_t pos = 0; pos < r.size();)
            f.put(static_cast<char>(platform::cp437FromUtf8(r, pos)));
        f << "\r\n";
    }
}

// The banner line of the desktop build's panel.
inline const std::string banner = std::string(13, ' ') + "Gloz 4.0g Beta";

inline std::string walls() {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "█";
    return s;
}
inline std::string room(const std::string& inside) { return "█" + inside + "█"; }

// Gloz on the floor at column 4 of row 18; the one maker walled in at the top
// right, so that no roller comes out to meet him.
inline std::vector<std::string> quietLevel(bool withMaker = true) {
    std::vector<std::string> rows{walls()};
    rows.push_back(room(std::string(35, ' ') + "█" + (withMaker ? "¥" : " ")));
    rows.push_back(room(std::string(35, ' ') + "███"));
    for (int y = 3; y < 18; ++y) rows.push_back(room(std::string(38, ' ')));
    rows.push_back(room("   ☺" + std::string(34, ' ')));
    rows.push_back(walls());
    return rows;
}

}  // namespace termtest
