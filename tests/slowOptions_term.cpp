// Test mode with a gloz.cfg that asks for a frame of half an hour (speed
// 0x7fff): the game takes it as read, and Esc still ends it at once, whether the
// terminal reports releases or only typed bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "ptyProcess_term.h"
#include "termFixtures_term.h"

namespace {

using namespace termtest;

const std::string slowOptions("\x00\x01\x00\xff\x7f\x01\x05", 7);

struct EscCase {
    const char* name;
    bool protocol;
    std::string esc;  // what the terminal sends for the key going down
};

class SlowOptions : public ::testing::TestWithParam<EscCase> {};

TEST_P(SlowOptions, EscEndsTestModeDuringTheLongWait) {
    const EscCase& c = GetParam();
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    std::ofstream(dir.path / "gloz.cfg", std::ios::binary) << slowOptions;
    PtyProcess::Options options;
    options.protocol = c.protocol;
    PtyProcess game(dir.path, {GLOZ_GAME_PC, "quiet.glz"}, options);
    ASSERT_TRUE(game.waitFor([&] { return game.screen().row(20) == banner; })) << "drawn once";
    game.run(300);  // into the first frame's wait
    const auto pressed = std::chrono::steady_clock::now();
    game.send(c.esc);
    EXPECT_EQ(game.exitCode(10000), 0) << "ended by Esc, not by waiting out the frame";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - pressed);
    std::printf("Esc ended the game after %lld ms\n", static_cast<long long>(took.count()));
    std::ifstream in(dir.path / "gloz.cfg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), slowOptions);
}

INSTANTIATE_TEST_SUITE_P(Terminal, SlowOptions,
                         ::testing::Values(EscCase{"KeyboardProtocol", true, "\x1b[27u"},
                                           EscCase{"TypedBytesOnly", false, "\x1b"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
