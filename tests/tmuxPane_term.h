// A private tmux server with one pane, for the end-to-end tests: the pane's
// screen, modes, title and terminal settings, and its window resized at will;
// and the skip where tmux is missing.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "termFixtures_term.h"

namespace termtest {

// A private tmux server with one pane that runs command in dir; the pane stays
// after the command so that its exit status (file rc) and screen can be read.
class Pane {
public:
    Pane(const fs::path& dir, const std::string& command, int cols = 40, int rows = 25)
        : dir_(dir) {
        static int counter = 0;
        name_ = "gloz-term-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        std::string script = "cd " + quote(dir.string()) + " && ulimit -c 0; " + command +
                             " 2>err; echo $? >rc.tmp && mv rc.tmp rc; exec sleep 120";
        run(tmux() + " new-session -d -s " + name_ + " -x " + std::to_string(cols) + " -y " +
            std::to_string(rows) + " " + quote(script));
    }
    ~Pane() { run(tmux() + " kill-server 2>/dev/null"); }

    std::string tmux() const { return "tmux -L " + name_ + " -f /dev/null"; }
    // The screen as the player sees it (seenRows).
    std::vector<std::string> screen() const {
        return seenRows(run(tmux() + " capture-pane -p -e -N -t " + name_));
    }
    std::string row(size_t y) const {
        auto s = screen();
        return y < s.size() ? s[y] : "";
    }
    bool screenHas(const std::string& text) const {
        for (const auto& r : screen())
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    // "alternate_on cursor_flag": "0 1" once the terminal is given back.
    std::string modes() const {
        std::string m =
            run(tmux() + " display -p -t " + name_ + " '#{alternate_on} #{cursor_flag}'");
        while (!m.empty() && m.back() == '\n') m.pop_back();
        return m;
    }
    void keys(const std::string& k) const { run(tmux() + " send-keys -t " + name_ + " " + k); }
    // The game, a child of the pane's shell.
    int gamePid(const std::string& program) const {
        std::string shell = run(tmux() + " display -p -t " + name_ + " '#{pane_pid}'");
        std::string pid =
            run("pgrep -P " + std::to_string(std::atoi(shell.c_str())) + " -x " + program);
        return std::atoi(pid.c_str());
    }
    // The run state of a game anywhere in the pane's session ('T' when stopped).
    char gameState(const std::string& program) const {
        std::string shell = run(tmux() + " display -p -t " + name_ + " '#{pane_pid}'");
        std::string pid =
            run("pgrep -s " + std::to_string(std::atoi(shell.c_str())) + " -x " + program);
        std::string stat =
            readFile(fs::path("/proc") / std::to_string(std::atoi(pid.c_str())) / "stat");
        size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
    }
    bool finished() const { return fs::exists(dir_ / "rc"); }
    // The program's exit status as the shell saw it; -1 if it did not end in time.
    int exitStatus() const {
        if (!waitFor([&] { return finished(); })) return -1;
        return std::atoi(readFile(dir_ / "rc").c_str());
    }
    std::string stderrText() const { return readFile(dir_ / "err"); }
    std::string format(const std::string& f) const {
        std::string v = run(tmux() + " display -p -t " + name_ + " " + quote(f));
        while (!v.empty() && v.back() == '\n') v.pop_back();
        return v;
    }
    std::string title() const { return format("#{pane_title}"); }
    // The screen with its attributes as escape sequences; none where all is plain.
    std::string screenWithAttributes() const {
        return run(tmux() + " capture-pane -p -e -t " + name_);
    }
    // The pane's terminal settings as stty gives them.
    std::string settings() const { return run("stty -a -F " + quote(format("#{pane_tty}"))); }
    void resize(int cols, int rows) const {
        run(tmux() + " resize-window -t " + name_ + " -x " + std::to_string(cols) + " -y " +
            std::to_string(rows));
    }

private:
    fs::path dir_;
    std::string name_;
};

inline bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// Starts the game on quiet.glz from the pane's interactive shell, in a subshell
// so that game.rc gets its status when the game ends, not when it stops; whether
// its banner came.
inline bool startFromShell(const Pane& pane) {
    pane.keys(quote("(" + quote(GLOZ_GAME_PC) + " quiet.glz; echo $? >game.rc)") + " Enter");
    return waitFor([&] { return pane.row(20) == banner; });
}

#define NEED_TMUX() \
    if (!termtest::haveTmux()) GTEST_SKIP() << "tmux is not installed"

// Each glyph two columns wide: blocks doubled, everything else padded.
inline std::string widen(const std::string& row) {
    std::string w;
    for (size_t pos = 0; pos < row.size();) {
        size_t start = pos;
        platform::cp437FromUtf8(row, pos);
        std::string g = row.substr(start, pos - start);
        w += g == "█" ? g + g : g + " ";
    }
    while (!w.empty() && w.back() == ' ') w.pop_back();
    return w;
}

}  // namespace termtest
