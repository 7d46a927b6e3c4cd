// Window tests: an X server of the test's own (Xvfb), the game run in it, real
// X key events through xdotool, the game's trace of what it presented, and
// captures of the window's pixels.
#pragma once
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xs {

int64_t monotonicUs();
void sleepMs(int ms);
bool haveTool(const char* name);

// Polls until done() holds or timeoutMs pass; whether it held.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);

// An Xvfb of 1600 x 1200 on a free display, ended with the object.
class XServer {
public:
    XServer();
    ~XServer();
    bool ok() const { return x_ != nullptr; }
    const std::string& display() const { return display_; }
    ::Display* x() const { return x_; }
    // Runs xdotool on this server; its exit code.
    int xdotool(const std::string& args) const;

private:
    pid_t pid_ = -1;
    std::string display_;
    ::Display* x_ = nullptr;
};

// What the game presented: each present's time and screen rows (UTF-8).
struct Present {
    int64_t us = 0;
    std::vector<std::string> rows;
};
struct Trace {
    std::vector<Present> presents;
    std::vector<std::pair<int64_t, uint8_t>> bytes;  // to the keyboard handler
};

// The column and row of glyph on a present's screen; (-1, -1) if absent.
std::pair<int, int> find(const Present& p, const char* glyph);

// A level of 20 rows in glyphs, written with CR LF line ends.
void writeLevel(const std::string& path, const std::vector<std::string>& rows);

// A folder of the test's own under the build's temporary space.
std::string freshDir(const std::string& name);
// Removes it, unless the test failed: then its trace, output and captures stay.
void dropDir(const std::string& dir, bool failed);

// One run of a window program in dir, on server's display (or with env as given).
class Game {
public:
    Game(const XServer* server, const std::string& program, const std::vector<std::string>& args,
         const std::string& dir, const std::vector<std::string>& env = {});
    ~Game();
    Trace trace() const;
    // Waits for the program to end; its exit code, or -1 if it did not end in time.
    int waitExit(int timeoutMs = 30000);
    bool running();
    pid_t pid() const { return pid_; }
    // The window, once shown and presented; 0 if none came in time.
    ::Window window(int timeoutMs = 30000);
    std::string out() const;
    std::string err() const;
    // The last present, once there is one whose screen satisfies ok.
    bool waitPresent(const std::function<bool(const Present&)>& ok, Present* got = nullptr,
                     int timeoutMs = 30000) const;

private:
    const XServer* server_;
    std::string dir_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// Focus and keys to the window through xdotool.
void focus(const XServer& x, ::Window w);
// The close button, as a window manager sends it.
void closeWindow(const XServer& x, ::Window w);
// Takes the keyboard focus from every window.
void dropFocus(const XServer& x);

// The window's pixels, 0xRRGGBB.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    void savePpm(const std::string& path) const;
};
Capture capture(const XServer& x, ::Window w);

// The fixture of the window tests: an X server and a folder of the test's own,
// and a run of a program there. A test's own SetUp calls this one first and
// stops where it skipped or failed.
class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts program with args in the folder (env as given) and waits for its window.
    void launch(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {});
    // Writes room.glz, starts the desktop build in test mode on it and waits
    // for Gloz at his start.
    void startInRoom();
    // Holds key down for ms.
    void tap(const std::string& key, int ms);

    std::unique_ptr<XServer> server;
    std::unique_ptr<Game> game;
    std::string dir;
    ::Window window = 0;
};

}  // namespace xs

// Skips the test when the X tools are missing.
#define XS_NEED_TOOLS()                                                                    \
    do {                                                                                   \
        if (!xs::haveTool("Xvfb") || !xs::haveTool("xdotool"))                             \
            GTEST_SKIP()                                                                   \
                << "skipped: window tests need Xvfb and xdotool (packages xvfb, xdotool)"; \
    } while (0)
