// A private tmux server with one pane, for the end-to-end tests of the game and
// of the editor: the pane's screen, modes, title and terminal settings, keys and
// bytes typed into it, its window resized at will; and the skip where tmux is
// missing.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/termFixtures_term.h"

namespace termtest {

// A private tmux server with one pane that runs command in dir; the pane stays
// after the command so that its exit status (file rc) and screen can be read.
// With keepScreen the terminal's alternate screen is off, so that what a program
// showed last stays in the pane.
class Pane {
public:
    Pane(const fs::path& dir, const std::string& command, int cols = 40, int rows = 25,
         bool keepScreen = false)
        : dir_(dir), rows_(rows) {
        static int counter = 0;
        name_ = "gloz-pane-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        if (keepScreen) {
            const fs::path conf = dir / ".tmux.conf";
            std::ofstream(conf) << "set-option -g alternate-screen off\n";
            conf_ = conf.string();
        }
        const std::string script = "cd " + quote(dir.string()) + " && ulimit -c 0; " + command +
                                   " 2>err; echo $? >rc.tmp && mv rc.tmp rc; exec sleep 120";
        run(tmux() + " new-session -d -s " + name_ + " -x " + std::to_string(cols) + " -y " +
            std::to_string(rows) + " " + quote(script));
    }
    // A bool is no size: Pane(dir, command, true) would be a pane one column wide.
    Pane(const fs::path&, const std::string&, bool) = delete;
    ~Pane() { run(tmux() + " kill-server 2>/dev/null"); }

    std::string tmux() const { return "tmux -L " + name_ + " -f " + quote(conf_); }

    // The screen as the player sees it (seenRows), a row for each of the pane's.
    std::vector<std::string> screen() const {
        std::vector<std::string> rows =
            seenRows(run(tmux() + " capture-pane -p -e -N -t " + name_));
        if (rows.size() < static_cast<size_t>(rows_)) rows.resize(static_cast<size_t>(rows_));
        return rows;
    }
    // Row y, counted from 0; empty below the screen.
    std::string row(size_t y) const {
        auto s = screen();
        return y < s.size() ? s[y] : "";
    }
    bool shows(const std::string& text) const {
        for (const auto& r : screen())
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    bool waitShows(const std::string& text, int ms = 8000) const {
        return waitFor([&] { return shows(text); }, ms);
    }
    // The screen's text alone: a blank is a blank on any colour.
    std::vector<std::string> text() const {
        return lines(run(tmux() + " capture-pane -p -t " + name_));
    }
    // The screen with its colours, a row at a time, as tmux gives them.
    std::vector<std::string> colouredScreen() const {
        return lines(run(tmux() + " capture-pane -p -e -N -t " + name_));
    }
    // The screen with its attributes as escape sequences, trailing blanks cut;
    // none where all is plain.
    std::string screenWithAttributes() const {
        return run(tmux() + " capture-pane -p -e -t " + name_);
    }
    // The editor's message rows under its palette (rows 22 to 24) as one text; a
    // message breaks at blanks, and stands on a colour of its own.
    std::string message() const {
        const auto s = text();
        std::string m = s[22];
        for (int y : {23, 24})
            if (!s[static_cast<size_t>(y)].empty())
                m += (m.empty() || m.back() == ' ' ? "" : " ") + s[static_cast<size_t>(y)];
        return m;
    }
    bool waitSays(const std::string& text, int ms = 8000) const {
        return waitFor([&] { return message().find(text) != std::string::npos; }, ms);
    }

    void keys(const std::string& k) const { run(tmux() + " send-keys -t " + name_ + " " + k); }
    // Bytes as the terminal would send them.
    void bytes(const std::string& b) const {
        std::string hex;
        for (unsigned char c : b) {
            char h[4];
            std::snprintf(h, sizeof h, " %02x", c);
            hex += h;
        }
        run(tmux() + " send-keys -t " + name_ + " -H" + hex);
    }

    // A format of the pane, as tmux expands it ("#{...}").
    std::string format(const std::string& f) const {
        std::string v = run(tmux() + " display-message -p -t " + name_ + " " + quote(f));
        while (!v.empty() && v.back() == '\n') v.pop_back();
        return v;
    }
    // "alternate_on cursor_flag": "0 1" once the terminal is given back.
    std::string modes() const { return format("#{alternate_on} #{cursor_flag}"); }
    std::string title() const { return format("#{pane_title}"); }
    // Whether the program in the pane asked for mouse reports in the SGR form,
    // moves with a button held among them.
    bool reportsClicks() const { return format("#{mouse_button_flag}#{mouse_sgr_flag}") == "11"; }
    // Whether no mouse report of any kind was asked for.
    bool reportsNoClicks() const {
        return format(
                   "#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}#{mouse_sgr_"
                   "flag}") == "0000";
    }
    // The pane's terminal settings as stty gives them.
    std::string settings() const { return run("stty -a -F " + quote(format("#{pane_tty}"))); }
    void resize(int cols, int rows) {
        run(tmux() + " resize-window -t " + name_ + " -x " + std::to_string(cols) + " -y " +
            std::to_string(rows));
        rows_ = rows;
    }

    // The game, a child of the pane's shell.
    int gamePid(const std::string& program) const {
        std::string shell = format("#{pane_pid}");
        std::string pid =
            run("pgrep -P " + std::to_string(std::atoi(shell.c_str())) + " -x " + program);
        return std::atoi(pid.c_str());
    }
    // The run state of a game anywhere in the pane's session ('T' when stopped).
    char gameState(const std::string& program) const {
        std::string shell = format("#{pane_pid}");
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

private:
    // A capture's lines, a row for each of the pane's.
    std::vector<std::string> lines(const std::string& capture) const {
        std::vector<std::string> rows;
        std::istringstream in(capture);
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        if (rows.size() < static_cast<size_t>(rows_)) rows.resize(static_cast<size_t>(rows_));
        return rows;
    }

    fs::path dir_;
    int rows_;
    std::string name_;
    std::string conf_ = "/dev/null";
};

inline bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

#define NEED_TMUX() \
    if (!termtest::haveTmux()) GTEST_SKIP() << "tmux is not installed"

// Starts the game on quiet.glz from the pane's interactive shell, in a subshell
// so that game.rc gets its status when the game ends, not when it stops; whether
// its banner came.
inline bool startFromShell(const Pane& pane) {
    pane.keys(quote("(" + quote(GLOZ_GAME_PC) + " quiet.glz; echo $? >game.rc)") + " Enter");
    return waitFor([&] { return pane.row(20) == banner; });
}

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
