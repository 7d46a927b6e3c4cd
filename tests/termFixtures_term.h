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

// A pane's screen as the player sees it, from tmux's capture with its colours
// (capture-pane -p -e -N): the text, each blank on a colour other than black shown as
// a full block, which looks just the same (the game may draw its walls either
// way), trailing blanks trimmed.
inline std::vector<std::string> seenRows(const std::string& capture) {
    std::vector<std::string> rows;
    size_t start = 0;
    // The background in force is neither black nor the default; tmux carries
    // it over from one line to the next.
    bool coloured = false;
    while (start < capture.size()) {
        size_t end = capture.find('\n', start);
        if (end == std::string::npos) end = capture.size();
        const std::string line = capture.substr(start, end - start);
        start = end + 1;
        std::string row;
        for (size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                size_t j = i + 2;
                while (j < line.size() && (line[j] < 0x40 || line[j] > 0x7E)) ++j;
                if (j < line.size() && line[j] == 'm') {
                    std::vector<int> p;
                    int n = 0;
                    for (size_t k = i + 2; k <= j; ++k) {
                        if (line[k] >= '0' && line[k] <= '9') {
                            n = n * 10 + (line[k] - '0');
                        } else {
                            p.push_back(n);
                            n = 0;
                        }
                    }
                    for (size_t k = 0; k < p.size(); ++k) {
                        const int v = p[k];
                        if (v == 0 || v == 49 || v == 40)
                            coloured = false;
                        else if ((v > 40 && v <= 47) || (v >= 100 && v <= 107))
                            coloured = true;
                        else if ((v == 38 || v == 48) && k + 1 < p.size()) {
                            const bool indexed = p[k + 1] == 5;
                            const size_t args = indexed ? 1 : 3;
                            bool black = true;
                            for (size_t a = 0; a < args && k + 2 + a < p.size(); ++a)
                                black = black && (p[k + 2 + a] == 0 || (indexed && p[k + 2] == 16));
                            if (v == 48) coloured = !black;
                            k += 1 + args;
                        }
                    }
                }
                i = j + 1;
                continue;
            }
            if (line[i] == ' ' && coloured)
                row += "█";
            else
                row += line[i];
            ++i;
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

// Whether a row seen in the terminal (seenRows) shows the text of a PC screen's
// row: each glyph as it is, each full block as a cell of colour, each blank as a
// blank or as a cell of colour (a blank on a coloured background).
inline bool showsText(const std::string& seen, const std::string& text) {
    size_t a = 0;
    size_t b = 0;
    while (a < seen.size() || b < text.size()) {
        auto next = [](const std::string& s, size_t& pos) {
            if (pos >= s.size()) return std::string(" ");
            const size_t from = pos;
            platform::cp437FromUtf8(s, pos);
            return s.substr(from, pos - from);
        };
        const std::string got = next(seen, a);
        const std::string want = next(text, b);
        if (got != want && !(want == " " && got == "█")) return false;
    }
    return true;
}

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
