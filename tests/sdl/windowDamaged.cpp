// The window against what a damaged or hostile folder gives it: options asking
// for a half-hour frame, and a file size limit of nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/sdl/levels.h"
#include "tests/sdl/session.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Level 1, speed 0x7fff (32767 ticks, half an hour a frame), colour, delay 5.
const std::string slowOptions("\x00\x01\x00\xff\x7f\x01\x05", 7);

class WindowDamaged : public xs::WindowTest {};

// Test mode takes the speed as read; Esc held during the long wait still ends
// the game at the next frame.
TEST_F(WindowDamaged, EscEndsTestModeAtAHalfHourSpeed) {
    std::ofstream(dir + "/gloz.cfg", std::ios::binary) << slowOptions;
    startInRoom();
    xs::sleepMs(300);  // well into the first frame's wait
    server->xdotool("keydown Escape");
    const int64_t pressed = xs::monotonicUs();
    const int code = game->waitExit(10000);
    const int64_t tookMs = (xs::monotonicUs() - pressed) / 1000;
    server->xdotool("keyup Escape");
    EXPECT_EQ(code, 0) << "ended by Esc, not by waiting out the frame";
    std::printf("Esc ended the game after %lld ms\n", static_cast<long long>(tookMs));
    EXPECT_EQ(readAll(dir + "/gloz.cfg"), slowOptions) << "test mode never writes the options";
}

// ulimit -f 0: the menu's save of the options fails, and the program neither
// dies of it nor leaves a temporary file; gloz.cfg stays as it was.
TEST_F(WindowDamaged, FileSizeLimitOfNothingLeavesTheOptionsAndNothingBehind) {
    const std::string stored("\x00\x02\x00\x01\x00\x00\x09", 7);
    for (const char* program : {GLOZ_PC_SDL, GLOZ_PALM_SDL}) {
        SCOPED_TRACE(program);
        std::ofstream(dir + "/gloz.cfg", std::ios::binary) << stored;
        const std::set<std::string> before = entries(dir);
        // The trace would need a file written: the window is found by its name.
        game = std::make_unique<xs::Game>(
            server.get(), "/bin/sh",
            std::vector<std::string>{"-c", "ulimit -f 0 && exec \"$0\"", program}, dir,
            std::vector<std::string>{"GLOZ_SDL_TRACE"});
        ::Window w = 0;
        ASSERT_TRUE(xs::waitFor([&] {
            const std::string cmd = "DISPLAY=" + server->display() + " xdotool search --pid " +
                                    std::to_string(game->pid()) + " --name '^Gloz IV' 2>/dev/null";
            std::FILE* p = popen(cmd.c_str(), "r");
            if (!p) return false;
            unsigned long id = 0;
            if (std::fscanf(p, "%lu", &id) == 1) w = id;
            pclose(p);
            return w != 0;
        })) << game->err();
        xs::focus(*server, w);
        xs::sleepMs(1000);  // the menu up and waiting for its key
        tap("Escape", 150);
        EXPECT_EQ(game->waitExit(), 0) << game->err();
        EXPECT_EQ(readAll(dir + "/gloz.cfg"), stored);
        std::set<std::string> after = entries(dir);
        // The test's own captures of the program's output.
        for (const char* own : {"out.txt", "err.txt"}) {
            after.erase(own);
        }
        std::set<std::string> expected = before;
        expected.erase("out.txt");
        expected.erase("err.txt");
        EXPECT_EQ(after, expected) << "nothing left behind";
        game.reset();
    }
}

}  // namespace
