// Bad input, case by case, each with the outcome we promise: a clear message or
// the documented play, never a crash, never a read or write out of bounds, and a
// gloz.cfg that changes only when the menu is left.
//
// Shown elsewhere and not repeated here: a 100-character command-line name
// (gameLoop.cpp, BadCommandLineLeavesTheScreenUntouched), the level list line of
// 10 000 characters read alone (levelFiles.cpp, OverlongListLineIsCutToFitTheName),
// more than 32 makers as parsed (levelFiles.cpp, MakersPastThirtyTwoBearNoRollers),
// the score at 32767 (player.cpp, ScoreStops), names wider than the panel fields
// (statusPanel.cpp, PalmtopNameFieldByLength, DesktopNameFieldEdges) and the menu
// line (mainMenu.cpp, LevelNames), moves off an open edge (player.cpp, OpenEdge)
// and play on hostile levels (randomPlay.cpp).
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <set>

#include "tests/fuzz/playDriver.h"
#include "tests/support.h"
#include "tests/support/caseName.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t buildDefaultColor = build::palmtop ? 0 : 1;

// A small closed room that plays: start, maker, a floor.
void writeRoom(const std::string& name) {
    support::writeLevel(name, {
                                  "████████",
                                  "█☺   ¥ █",
                                  "████████",
                              });
}

std::string defaultsFile() {
    return std::string("\x00\x01\x00\x00\x00", 5) + static_cast<char>(buildDefaultColor) + "\x05";
}

// The four option lines of the menu as the defaults show them, with the first
// level of a list that names "room".
void expectDefaultsShown(const char* what) {
    EXPECT_EQ(support::screenRow(12), std::string(12, ' ') + "L - Level: Room") << what;
    EXPECT_EQ(support::screenRow(13), std::string(11, ' ') + "S - Speed: Normal") << what;
    EXPECT_EQ(support::screenRow(14), buildDefaultColor
                                          ? std::string(9, ' ') + "V - Video Mode: Color"
                                          : std::string(10, ' ') + "V - Video Mode: Mono")
        << what;
    EXPECT_EQ(support::screenRow(15), std::string(9, ' ') + "K - KeyRepeat Delay: 5") << what;
}

struct BadCase {
    const char* input;
    std::function<void()> make;  // writes the bad input into the test's folder
    const char* levelArg;        // the command-line level, "" for the menu
    const char* script;
    int exitCode;                                  // -1: the run is still going at its end
    std::string out;                               // standard output
    std::function<void(const DemoResult&)> check;  // what else must hold
};

// Names the case in test listings instead of its bytes.
[[maybe_unused]] void PrintTo(const BadCase& c, std::ostream* os) { *os << c.input; }

class BadInput : public GameTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, GivesThePromisedOutcome) {
    const BadCase& c = GetParam();
    c.make();
    const DemoResult r = support::play(c.script, c.levelArg);
    if (c.exitCode < 0) {
        EXPECT_FALSE(r.exited) << c.input << "\n" << r.output;
    } else {
        EXPECT_TRUE(r.exited) << c.input << "\n" << r.output;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.input;
    }
    EXPECT_EQ(sim::stdoutText(), c.out) << c.input;
    if (c.check) c.check(r);
}

// A load failure leaves the machine restored: 80 columns, the cursor back, the
// keyboard given back.
void expectRestored(const DemoResult&) {
    EXPECT_EQ(sim::screen().cols(), 80);
    EXPECT_EQ(sim::screen().cursorShape(), platform::cursorNormal);
    EXPECT_EQ(platform::getKeyHandler(), nullptr);
}

const std::string longEntry(10000, 'a');
const std::string cutName(77, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCase{"a level list line of 10 000 characters",
                [] {
                    support::writeFile("gloz.dat", longEntry + "\r\n");
                    writeRoom(cutName + ".glz");
                },
                "", "menu Space\nend 20\n", -1, "",
                [](const DemoResult&) {
                    // The first entry is its first 79 characters, cut to 77 for
                    // the name, and that file is played; the panel shows the
                    // name cut to its field.
                    EXPECT_EQ(std::string(levelName), cutName + ".glz");
                    EXPECT_EQ(p.x, 1) << "Gloz in play";
                    if constexpr (build::palmtop) {
                        EXPECT_EQ(support::screenRow(15).substr(0, 16), "AAAAAAAAAAScore:");
                    } else {
                        EXPECT_EQ(support::screenRow(21), std::string(40, 'A'));
                        EXPECT_EQ(support::screenRow(22).substr(0, 8), "  Score:");
                    }
                }},
        BadCase{"a command-line level name that is a folder",
                [] { fs::create_directory("dir.glz"); }, "dir.glz", "end 20\n", 1,
                "Can't load: dir.glz\n", expectRestored},
        BadCase{"a listed level name that is a folder",
                [] {
                    support::writeFile("gloz.dat", "dir\r\n");
                    fs::create_directory("dir.glz");
                },
                "", "menu Space\nend 20\n", 1, "Can't load: dir.glz\n", expectRestored},
        // Root may open any file, so the failing read comes from a file that opens
        // but cannot be read: the process's own memory, read at address 0.
        BadCase{"a level file whose read fails",
                [] { fs::create_symlink("/proc/self/mem", "mem.glz"); }, "mem.glz", "end 20\n", 1,
                "Can't load: mem.glz\n", expectRestored},
        BadCase{"a level file that never ends", [] { fs::create_symlink("/dev/zero", "zero.glz"); },
                "zero.glz", "end 20\n", 1, "Can't load: zero.glz\n", expectRestored},
        BadCase{"a level file that is a pipe with no writer",
                [] { ASSERT_EQ(::mkfifo("pipe.glz", 0644), 0); }, "pipe.glz", "end 20\n", 1,
                "Can't load: pipe.glz\n", expectRestored},
        BadCase{"a level list that is a pipe with no writer",
                [] { ASSERT_EQ(::mkfifo("gloz.dat", 0644), 0); }, "", "menu Space\nend 20\n", 1,
                "Can't load: [NOT_FOUND]\n", expectRestored},
        BadCase{"gloz.cfg a folder, the menu left with Esc",
                [] {
                    fs::create_directory("gloz.cfg");
                    support::writeFile("gloz.dat", "room\r\n");
                    writeRoom("room.glz");
                },
                "", "menu l\nmenu s\nmenu Esc\n", 0, "",
                [](const DemoResult&) {
                    EXPECT_TRUE(fs::is_directory("gloz.cfg"));
                    EXPECT_TRUE(fs::is_empty("gloz.cfg"));
                    std::set<std::string> files;
                    for (const auto& e : fs::directory_iterator("."))
                        files.insert(e.path().filename());
                    EXPECT_EQ(files, (std::set<std::string>{"gloz.cfg", "gloz.dat", "room.glz"}))
                        << "nothing written beside it";
                }},
        BadCase{"gloz.cfg a folder, the defaults shown",
                [] {
                    fs::create_directory("gloz.cfg");
                    support::writeFile("gloz.dat", "room\r\n");
                    writeRoom("room.glz");
                },
                "", "", -1, "", [](const DemoResult&) { expectDefaultsShown("folder"); }},
        BadCase{"gloz.cfg a folder, a game played from the menu",
                [] {
                    fs::create_directory("gloz.cfg");
                    support::writeFile("gloz.dat", "room\r\n");
                    writeRoom("room.glz");
                },
                "", "menu Space\nend 20\n", -1, "",
                [](const DemoResult&) {
                    EXPECT_STREQ(levelName, "room.glz");
                    EXPECT_EQ(p.x, 1) << "Gloz in play on the first level";
                    EXPECT_TRUE(fs::is_empty("gloz.cfg"));
                }},
        BadCase{"a gloz.cfg of seven 0xFF bytes",
                [] {
                    support::writeFile("gloz.cfg", std::string(7, '\xFF'));
                    support::writeFile("gloz.dat", "room\r\n");
                    writeRoom("room.glz");
                },
                "", "", -1, "",
                [](const DemoResult&) {
                    expectDefaultsShown("seven 0xFF");
                    EXPECT_EQ(support::readFile("gloz.cfg"), std::string(7, '\xFF'))
                        << "not written while the menu is open";
                }},
        BadCase{
            "a gloz.cfg of seven 0xFF bytes, the menu left",
            [] {
                support::writeFile("gloz.cfg", std::string(7, '\xFF'));
                support::writeFile("gloz.dat", "room\r\n");
                writeRoom("room.glz");
            },
            "", "menu Esc\n", 0, "",
            [](const DemoResult&) { EXPECT_EQ(support::readFile("gloz.cfg"), defaultsFile()); }},
        BadCase{"a gloz.cfg of seven 0xFF bytes in test mode",
                [] {
                    support::writeFile("gloz.cfg", std::string(7, '\xFF'));
                    writeRoom("room.glz");
                },
                "room.glz", "end 20\n", -1, "",
                [](const DemoResult&) {
                    // The defaults: level 1, so the named file is level 2.
                    EXPECT_EQ(level, 2);
                    EXPECT_EQ(gameSpeed, 0);
                    EXPECT_EQ(keyRepeatDelay, 5);
                    EXPECT_EQ(useColor, buildDefaultColor);
                    EXPECT_EQ(support::readFile("gloz.cfg"), std::string(7, '\xFF'))
                        << "never written";
                }}),
    [](const auto& info) { return support::caseName(info.param.input); });

// Forty makers along the top: play goes on, and every roller is born at one of
// the first 32, each of which bears rollers. Zappers under the makers take every
// roller away on its first move, so that rollers are born again and again.
TEST_F(GameTest, FortyMakersBearRollersAtTheFirstThirtyTwo) {
    std::string file = std::string(40, '\x9D') + "\r\n" + std::string(40, '\x0F') + "\r\n";
    file += std::string(40, '\xDB') + "\r\n";
    file += "\xDB\x01 \xDB\r\n" + std::string(40, '\xDB') + "\r\n";
    support::writeFile("makers.glz", file);
    if constexpr (build::palmtop) win = MapWindow{0, 13};
    int code = 0;
    ASSERT_TRUE(play::startGame("makers.glz", code)) << "exit code " << code;
    EXPECT_EQ(numMakers, 32);
    std::set<int> bornAt;
    for (int frame = 0; frame < 3000; ++frame) {
        ASSERT_TRUE(play::playFrame(code)) << "exit code " << code;
        const std::string fault = play::checkBetweenFrames();
        ASSERT_EQ(fault, "") << "frame " << frame << "\n" << play::describeState();
        for (int i = 0; i < numRollers; ++i) {
            if (roller[i].wait == 0) continue;
            ASSERT_EQ(roller[i].y, 0);
            ASSERT_LT(roller[i].x, 32) << "roller " << i << " born past the 32nd maker";
            bornAt.insert(roller[i].x);
        }
    }
    EXPECT_EQ(bornAt.size(), 32u) << "every one of the 32 bears rollers";
    EXPECT_EQ(p.lives, 4) << "Gloz, walled in, was never hit";
    for (int x = 0; x < 40; ++x) EXPECT_EQ(map[0][x], tileMaker) << "column " << x;
}

}  // namespace

// gloz.cfg a pipe that nobody writes: opening it would block, so the menu would
// wait for ever. It gives the defaults and a save leaves it alone. Run in a child
// with an alarm, so that a hang fails the test instead of stopping it.
TEST_F(GameTest, OptionsFileThatIsAPipeGivesTheDefaults) {
    ASSERT_EQ(::mkfifo("gloz.cfg", 0644), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(5);
            level = 0x7700;
            loadOptions();
            if (level != 1 || keyRepeatDelay != 5) std::exit(3);
            saveOptions();
            std::exit(std::filesystem::is_fifo("gloz.cfg") ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}
