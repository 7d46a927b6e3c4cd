// Window tests: the X server, the game's runs, keys and captures.
#include "tests/sdl/session.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "tests/sdl/levels.h"

namespace xs {

// Runs a program under test against an X server of its own and watches it from outside. XServer
// starts Xvfb and connects to it; Game starts the program in a test folder, and its state is read
// back from the trace and output files it leaves there, while keys go in through xdotool and
// pixels come out through capture. The waits poll through waitFor, so a test goes on as soon as
// its condition holds. WindowTest sets the order: server and folder, then launch, and at the end
// the game stops before its folder goes.
int64_t monotonicUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// tv_nsec must stay below a second, so 1500 ms is split into 1 s and 500,000,000 ns. A signal that
// cuts the sleep short leaves the rest in ts, and the loop sleeps just that.
void sleepMs(int ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1'000'000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool haveTool(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(dirs, d, ':'))
        if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// The condition is tried before the clock is looked at, so it runs at least once even with a
// timeout of 0, and once more after the last sleep. The time done() itself takes can stretch the
// wait beyond timeoutMs.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const int64_t until = monotonicUs() + static_cast<int64_t>(timeoutMs) * 1000;
    for (;;) {
        if (done()) return true;
        if (monotonicUs() > until) return false;
        sleepMs(20);
    }
}

namespace {

// run
// A program with args and extra environment, its output to the files given;
// its pid.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& dir, const std::string& outPath, const std::string& errPath,
            int keepFd = -1) {
    // The parent returns here, with -1 if the fork failed; everything below runs in the child.
    pid_t pid = fork();
    if (pid != 0) return pid;
    // _exit leaves without running the exit handlers or flushing the stdio buffers copied from the
    // test process.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    // Descriptors inherited from the test, such as its X connection, must not stay open in the
    // child. keepFd is spared for Xvfb, which reports through it.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    // An entry without '=' removes the variable. The split is at the first '=', so
    // "LSAN_OPTIONS=detect_leaks=0" sets LSAN_OPTIONS to "detect_leaks=0".
    for (const std::string& e : env) {
        const size_t eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp comes back only on failure; the child then ends with 127, the shell's code for a
    // command not found.
    execvp(args[0], args.data());
    _exit(127);
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    // With -displayfd the server picks a free display number itself and writes it to the pipe, so
    // test runs side by side do not collide.
    pid_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, {},
                 "", "/dev/null", "/dev/null", fds[1]);
    // With the parent's write end closed, a server that dies gives end of file on the pipe, and
    // the loop below stops at once instead of waiting out its 30 seconds.
    close(fds[1]);
    std::string number;
    const int64_t until = monotonicUs() + 30'000'000;
    while (monotonicUs() < until) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    waitFor([this] { return (x_ = XOpenDisplay(display_.c_str())) != nullptr; }, 10000);
    // A capture of a window half off the screen, or gone, fails and says so by
    // its result; Xlib's default would end the test program.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
}

XServer::~XServer() {
    // The connection is closed while the server still runs: Xlib ends the whole process when it
    // finds its connection broken.
    if (x_) XCloseDisplay(x_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// Arguments are split at white space with no quoting, so no single argument can hold a space. The
// call blocks until xdotool ends, and gives -1 if a signal ended it.
int XServer::xdotool(const std::string& args) const {
    std::vector<std::string> argv{"xdotool"};
    std::stringstream ss(args);
    std::string a;
    while (ss >> a) argv.push_back(a);
    pid_t pid = spawn(argv, {"DISPLAY=" + display_}, "", "/dev/null", "/dev/null");
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The column counts glyphs, not bytes: in "█☺" the face starts at byte 3 but is found at column 1.
// {-1, -1} means it is nowhere.
std::pair<int, int> find(const Present& p, const char* glyph) {
    const std::string_view g(glyph);
    for (size_t y = 0; y < p.rows.size(); ++y) {
        const std::string& r = p.rows[y];
        int col = 0;
        for (size_t pos = 0; pos < r.size(); ++col) {
            if (r.compare(pos, g.size(), g) == 0) return {col, static_cast<int>(y)};
            const size_t before = pos;
            // The decoder moves pos past the glyph. Where it fails or stays put, one byte is
            // skipped, so the loop always comes to an end.
            if (platform::cp437FromUtf8(r, pos) < 0 || pos == before) pos = before + 1;
        }
    }
    return {-1, -1};
}

void writeLevel(const std::string& path, const std::vector<std::string>& rows) {
    std::ofstream f(path, std::ios::binary);
    for (const std::string& r : rows) {
        for (size_t pos = 0; pos < r.size();) {
            const int c = platform::cp437FromUtf8(r, pos);
            if (c < 0) {
                ADD_FAILURE() << "no code page 437 glyph in " << r;
                return;
            }
            f << static_cast<char>(c);
        }
        f << "\r\n";
    }
}

std::string freshDir(const std::string& name) {
    const std::string dir = std::filesystem::temp_directory_path() /
                            ("gloz-window-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void dropDir(const std::string& dir, bool failed) {
    // The folder name is still empty when SetUp stopped before making it.
    if (dir.empty()) return;
    if (failed) {
        std::printf("kept for a look: %s\n", dir.c_str());
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

Game::Game(const XServer* server, const std::string& program, const std::vector<std::string>& args,
           const std::string& dir, const std::vector<std::string>& env)
    : server_(server), dir_(dir) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // Under the sanitizers, the leak check stays off for the window programs: the
    // system's libraries behind SDL (D-Bus, the GL driver it loads) keep memory to
    // the end, which the game cannot free; memory errors still fail the run.
    std::vector<std::string> e{"WAYLAND_DISPLAY", "GLOZ_SDL_TRACE=" + dir + "/trace.txt",
                               "LSAN_OPTIONS=detect_leaks=0"};
    e.push_back(server ? "DISPLAY=" + server->display() : "DISPLAY");
    // spawn applies the entries in order, so the caller's come last and win over the defaults
    // above.
    e.insert(e.end(), env.begin(), env.end());
    // A trace left by an earlier program in this folder would answer for this one.
    std::error_code ec;
    std::filesystem::remove(dir + "/trace.txt", ec);
    pid_ = spawn(argv, e, dir, dir + "/out.txt", dir + "/err.txt");
}

Game::~Game() {
    // running() sets pid_ to -1 once it has reaped the program, so a number the system may have
    // given to another process is never killed.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool Game::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // A death by signal is reported the shell's way: signal 11 gives 139.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }
    return true;
}

int Game::waitExit(int timeoutMs) {
    if (!waitFor([this] { return !running(); }, timeoutMs)) return -1;
    return exitCode_;
}

std::string Game::out() const { return slurp(dir_ + "/out.txt"); }
std::string Game::err() const { return slurp(dir_ + "/err.txt"); }

// Reads the whole trace afresh on each call, while the game may still be writing it. A present is
// its header line, 25 rows and a "." line; one cut short ends the parse, and what came before it
// is kept.
Trace Game::trace() const {
    Trace t;
    std::istringstream in(slurp(dir_ + "/trace.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("byte ", 0) == 0) {
            long long us = 0;
            unsigned b = 0;
            if (std::sscanf(line.c_str(), "byte %lld %x", &us, &b) == 2)
                t.bytes.push_back({us, static_cast<uint8_t>(b)});
        } else if (line.rfind("present ", 0) == 0) {
            Present p;
            p.us = std::atoll(line.c_str() + 8);
            std::string row;
            while (p.rows.size() < 25 && std::getline(in, row)) p.rows.push_back(row);
            if (p.rows.size() < 25 || !std::getline(in, row) || row != ".")
                break;  // still being written
            t.presents.push_back(std::move(p));
        }
    }
    return t;
}

// Looks at the newest whole present alone, so a picture that came and went between two polls is
// missed. On a timeout got is left untouched.
bool Game::waitPresent(const std::function<bool(const Present&)>& ok, Present* got,
                       int timeoutMs) const {
    return waitFor(
        [&] {
            Trace t = trace();
            if (t.presents.empty() || !ok(t.presents.back())) return false;
            if (got) *got = t.presents.back();
            return true;
        },
        timeoutMs);
}

::Window Game::window(int timeoutMs) {
    ::Window w = 0;
    // The search waits for a first present in the trace. It needs a server, and the result stays 0
    // if no window turns up in time.
    waitFor(
        [&] {
            if (trace().presents.empty()) return false;
            std::string cmd = "DISPLAY=" + server_->display() + " xdotool search --pid " +
                              std::to_string(pid_) + " --name '^Gloz IV' 2>/dev/null";
            std::FILE* p = popen(cmd.c_str(), "r");
            if (!p) return false;
            unsigned long id = 0;
            if (std::fscanf(p, "%lu", &id) == 1) w = id;
            pclose(p);
            return w != 0;
        },
        timeoutMs);
    return w;
}

void focus(const XServer& x, ::Window w) {
    // Until the server says the window has it: a focus that only follows the
    // pointer is one whose loss SDL does not report.
    waitFor(
        [&] {
            x.xdotool("windowfocus --sync " + std::to_string(w));
            ::Window has = 0;
            int revert = 0;
            XGetInputFocus(x.x(), &has, &revert);
            return has == w;
        },
        10000);
}

// Sends the message a window manager sends when the close button is clicked, so the program gets a
// request to quit rather than a kill.
void closeWindow(const XServer& x, ::Window w) {
    ::Display* d = x.x();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    // Xlib buffers requests; without the flush the event could sit unsent while the test waits for
    // its effect.
    XFlush(d);
}

void dropFocus(const XServer& x) {
    XSetInputFocus(x.x(), None, RevertToNone, CurrentTime);
    XFlush(x.x());
}

Capture capture(const XServer& x, ::Window w) {
    Capture c;
    XWindowAttributes a;
    // A failed call leaves the capture empty, with width and height as the struct sets them.
    if (!XGetWindowAttributes(x.x(), w, &a)) return c;
    XImage* img = XGetImage(x.x(), w, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return c;
    c.width = a.width;
    c.height = a.height;
    c.rgb.resize(static_cast<size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int xx = 0; xx < c.width; ++xx) {
            const unsigned long p = XGetPixel(img, xx, y);
            // Each mask is shifted down by its trailing zero bits: a red mask of 0xFF0000 has 16,
            // so pixel 0xAA5500 gives 0xAA.
            const uint32_t r =
                static_cast<uint32_t>((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
            const uint32_t g =
                static_cast<uint32_t>((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
            const uint32_t b =
                static_cast<uint32_t>((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
            c.rgb[static_cast<size_t>(y) * c.width + xx] = r << 16 | g << 8 | b;
        }
    XDestroyImage(img);
    return c;
}

void WindowTest::SetUp() {
    XS_NEED_TOOLS();
    server = std::make_unique<XServer>();
    ASSERT_TRUE(server->ok()) << "Xvfb did not start";
    dir = freshDir(testing::UnitTest::GetInstance()->current_test_info()->name());
}

void WindowTest::TearDown() {
    // The game is killed and reaped first, so nothing writes into the folder while it is removed.
    game.reset();
    dropDir(dir, HasFailure());
}

void WindowTest::launch(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& env) {
    game = std::make_unique<Game>(server.get(), program, args, dir, env);
    window = game->window();
}

void WindowTest::startInRoom() {
    writeLevel(dir + "/room.glz", room);
    launch(GLOZ_PC_SDL, {"room.glz"});
    ASSERT_NE(window, 0u) << game->err();
    // Ready means the game has drawn "☻" in column 1, where the level file has "☺". A failed
    // ASSERT returns from this function alone, not from the test that called it.
    ASSERT_TRUE(game->waitPresent([](const Present& p) { return find(p, "☻").first == 1; }));
}

void WindowTest::tap(const std::string& key, int ms) {
    server->xdotool("keydown " + key);
    sleepMs(ms);
    server->xdotool("keyup " + key);
}

void Capture::savePpm(const std::string& path) const {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << width << " " << height << "\n255\n";
    for (uint32_t p : rgb) {
        // Each cast keeps the low 8 bits, so 0xAA5500 is written as the bytes AA, 55, 00, in PPM's
        // red, green, blue order.
        const char px[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                            static_cast<char>(p)};
        f.write(px, 3);
    }
}

}  // namespace xs
