// The main menu and the game cycle around it: the screen, the keys, the ranges,
// the options file it reads and writes, and test mode, which has no menu.
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "frontend/frontend.h"
#include "tests/support.h"
#include "tests/support/caseName.h"

namespace {

namespace fs = std::filesystem;

// Builds the seven bytes of gloz.cfg: a leading 0, level and speed as 16-bit values with the low
// byte first, then colour and delay. For example, level 3, speed -1, colour 1 and delay 5 give 0,
// 3, 0, 0xFF, 0xFF, 1, 5.
std::string optionBytes(int16_t lvl, int16_t speed, uint8_t color, uint8_t delay) {
    const uint8_t b[7] = {0,
                          static_cast<uint8_t>(lvl & 0xFF),
                          static_cast<uint8_t>((lvl >> 8) & 0xFF),
                          static_cast<uint8_t>(speed & 0xFF),
                          static_cast<uint8_t>((speed >> 8) & 0xFF),
                          color,
                          delay};
    // The length is passed because the bytes contain zeros, and a plain C string would end at the
    // first one.
    return std::string(reinterpret_cast<const char*>(b), 7);
}

// The colour of the default settings. It differs from the value the program starts with, which is
// 1 in both builds and shows only when a stored file is too short to hold the colour.
constexpr uint8_t buildDefaultColor = build::palmtop ? 0 : 1;

// The menu's key read: one "menu" line per key name.
std::string menuKeys(const std::vector<const char*>& keys) {
    // When the lines run out the run stops with the menu still up. An empty list therefore just
    // draws the menu and leaves it on the screen for the checks.
    std::string s;
    for (const char* k : keys) s += std::string("menu ") + k + "\n";
    return s;
}

// A row's text without the blanks that centre it.
std::string lineText(int y) {
    std::string row = support::screenRow(y);
    // A blank row gives npos, and substr would throw on that. Taking the smaller of it and the
    // row's length gives an empty string instead.
    return row.substr(std::min(row.find_first_not_of(' '), row.size()));
}

// Two hex digits per cell, so a failed comparison shows the attribute of each column: column x is
// at characters 2x and 2x + 1.
std::string attrRow(int y) {
    std::string out;
    char hex[3];
    for (int x = 0; x < sim::screen().cols(); ++x) {
        std::snprintf(hex, sizeof hex, "%02X", sim::screen().at(x, y).attr);
        out += hex;
    }
    return out;
}

// Both ends are included: 14 to 24 covers 11 cells.
struct Span {
    int x0, x1;
    uint8_t attr;
};

// 40 attributes: 7 apart from the spans, later spans over earlier ones.
std::string attrsWith(std::initializer_list<Span> spans) {
    // Nothing checks the spans against this array, so they have to stay within columns 0 to 39.
    uint8_t a[40];
    std::fill(std::begin(a), std::end(a), 7);
    for (const Span& s : spans)
        for (int x = s.x0; x <= s.x1; ++x) a[x] = s.attr;
    std::string out;
    char hex[3];
    for (uint8_t v : a) {
        std::snprintf(hex, sizeof hex, "%02X", v);
        out += hex;
    }
    return out;
}

// Gloz walled in and the maker sealed off: nothing moves unless told to. The mark
// on the top row tells the levels apart.
void writeQuietLevel(const std::string& name, const std::string& mark) {
    // The maker has to be there although it does nothing, because a level without one ends the
    // program. The mark lands in column 8, just right of the walls, so row 0 of the screen tells
    // which level was loaded.
    support::writeLevel(name, {
                                  "████████" + mark,
                                  "█¥█▓▓▓▓█",
                                  "███▓☺▓▓█",
                                  "████████",
                              });
}

// Three levels alpha, beta and gamma in the list, marked A, B and C.
void writeThreeLevels() {
    // The list uses CR LF line ends, which the names on the menu must not show.
    support::writeFile("gloz.dat", "alpha\r\nbeta\r\ngamma\r\n");
    writeQuietLevel("alpha.glz", "A");
    writeQuietLevel("beta.glz", "B");
    writeQuietLevel("gamma.glz", "C");
}

// Runs body in a child process, as an unprivileged user when the tests run as
// root, and returns the child's exit code.
int inChild(const std::function<int()>& body) {
    // Output still in the buffers would be copied into the child and could be printed twice, so it
    // is flushed before the fork.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it neither returns into the test runner nor runs the exit
    // handlers it inherited.
    if (pid == 0) {
        // Root may write to files whatever their permissions, which would defeat a test of a
        // read-only file. The group is changed first, since after setuid the process no longer has
        // the right to do so. Code 90 means that the change of user failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives 100 plus the signal's number, which keeps a crash apart
    // from the small codes the body returns and from 90.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// ---------------------------------------------------------------------------
// The first menu

TEST_F(GameTest, FirstMenuWithoutOptionsFile) {
    writeThreeLevels();
    auto r = support::play(menuKeys({}));
    ASSERT_FALSE(r.exited);
    ASSERT_EQ(sim::screen().cols(), 40);

    const std::string blank = "";
    std::string rows[25];
    // Every line is centred with (40 - length) / 2 blanks, rounded down. The 7 characters of the
    // title get 16, and a 21-character video line gets 9 where the 20-character one gets 10.
    rows[6] = std::string(16, ' ') + "GLOZ IV";
    rows[12] = std::string(12, ' ') + "L - Level: Alpha";
    rows[13] = std::string(11, ' ') + "S - Speed: Normal";
    rows[14] = build::palmtop ? std::string(10, ' ') + "V - Video Mode: Mono"
                              : std::string(9, ' ') + "V - Video Mode: Color";
    rows[15] = std::string(9, ' ') + "K - KeyRepeat Delay: 5";
    rows[17] = std::string(10, ' ') + "D - Default Settings";
    rows[20] = std::string(10, ' ') + "Press SPACE to play!";
    rows[21] = std::string(11, ' ') + "Press ESC to exit.";
    rows[24] = build::palmtop ? std::string(12, ' ') + "Gloz4.0g3 HP95lx"
                              : std::string(13, ' ') + "Gloz 4.0g Beta";
    // Rows not set above stay empty strings and so must be blank. Trailing blanks do not show in
    // these strings, which is why the box needs a check of its own.
    for (int y = 0; y < 25; ++y) EXPECT_EQ(support::screenRow(y), rows[y]) << "row " << y;
    // The box: blanks in every cell but those of the title.
    for (int y = 5; y <= 7; ++y) {
        for (int x = 14; x <= 24; ++x) {
            // The title takes columns 16 to 22 of row 6. The rest of the box, columns 14 to 24 in
            // rows 5 to 7, has to be blank.
            if (y != 6 || x < 16 || x > 22) {
                EXPECT_EQ(sim::screen().at(x, y).ch, ' ') << x << "," << y;
            }
        }
    }

    std::string attrs[25];
    // The palmtop build keeps this plain 7 in every cell; only the other build adds colours.
    for (auto& a : attrs) a = attrsWith({});
    if constexpr (!build::palmtop) {
        for (int y = 5; y <= 7; ++y) attrs[y] = attrsWith({{14, 24, 0x2E}});
        // Each option line blanks its row in the attribute left by what came before:
        // the version line's 8 for the first, then the 3 of the line above.
        attrs[12] = attrsWith({{0, 39, 8}, {12, 12, 11}, {13, 27, 3}});
        // The order of the spans matters: the whole row gets 3 first, then the key's letter, at
        // the line's left margin, gets 11 on top of it.
        attrs[13] = attrsWith({{0, 39, 3}, {11, 11, 11}});
        attrs[14] = attrsWith({{0, 39, 3}, {9, 9, 11}});
        attrs[15] = attrsWith({{0, 39, 3}, {9, 9, 11}});
        attrs[17] = attrsWith({{0, 39, 3}, {10, 10, 11}});
        // From here on only the text is coloured and the rest of the row keeps 7. The 20
        // characters from column 10 end at 29, the 18 from column 11 at 28 and the 14 from column
        // 13 at 26.
        attrs[20] = attrsWith({{10, 29, 9}});
        attrs[21] = attrsWith({{11, 28, 1}});
        attrs[24] = attrsWith({{13, 26, 8}});
    }
    for (int y = 0; y < 25; ++y) EXPECT_EQ(attrRow(y), attrs[y]) << "row " << y;
    EXPECT_FALSE(fs::exists("gloz.cfg")) << "the menu writes only when it is left";
}

TEST_F(GameTest, LeavingTheFirstMenuCreatesTheOptionsFile) {
    writeThreeLevels();
    auto r = support::play(menuKeys({"Esc"}));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(sim::screen().cols(), 80) << "cleaned up before the exit";
    EXPECT_EQ(sim::screen().cursorShape(), platform::cursorNormal);
    // Esc writes the file even though no option was changed, so the defaults reach the disk on the
    // first visit.
    EXPECT_EQ(support::readFile("gloz.cfg"), optionBytes(1, 0, buildDefaultColor, 5));
}

// ---------------------------------------------------------------------------
// What a stored file shows, and what leaving writes back

struct StoredCase {
    // One stored file and what becomes of it: the four option lines the menu shows for it, and the
    // bytes that leaving with Esc writes back.
    const char* what;
    std::string file;
    const char* levelLine;
    const char* speedLine;
    const char* videoLine;
    const char* delayLine;
    std::string saved;
};
// GoogleTest finds this by its name and prints a case by its description instead of dumping the
// bytes of the struct.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.what; }

class StoredOptions : public GameTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredOptions, ShowAndComeBackInRange) {
    const StoredCase& c = GetParam();
    writeThreeLevels();
    support::writeFile("gloz.cfg", c.file);
    // The first run only shows the menu. An out-of-range value already appears corrected on the
    // screen, but the file must still hold the original bytes.
    support::play(menuKeys({}));
    EXPECT_EQ(lineText(12), c.levelLine) << c.what;
    EXPECT_EQ(lineText(13), c.speedLine) << c.what;
    EXPECT_EQ(lineText(14), c.videoLine) << c.what;
    EXPECT_EQ(lineText(15), c.delayLine) << c.what;
    EXPECT_EQ(support::readFile("gloz.cfg"), c.file) << c.what << ": written before leaving";

    // The second run has to read the file again like a new program, so the simulated machine and
    // the game's globals go back to their start first.
    sim::reset();
    resetGlobals();
    auto r = support::play(menuKeys({"Esc"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(support::readFile("gloz.cfg"), c.saved) << c.what;
}

// The video line that goes with buildDefaultColor; the two have to agree.
const char* const defaultVideo = build::palmtop ? "V - Video Mode: Mono" : "V - Video Mode: Color";

// Out-of-range values wrap instead of stopping at the nearer end: speed 7 becomes -1 and -7
// becomes 1, delay 0 becomes 100 and 101 becomes 1. A level below 1 or past the list becomes 1.
// Any colour other than 0 shows as Color and is written back unchanged. A wrong first byte brings
// in the build's defaults, while a one-byte file leaves the program-start values. An eighth byte
// is ignored and not written back.
INSTANTIATE_TEST_SUITE_P(
    Files, StoredOptions,
    ::testing::Values(
        StoredCase{"the example", optionBytes(3, -1, 1, 5), "L - Level: Gamma",
                   "S - Speed: All out!", "V - Video Mode: Color", "K - KeyRepeat Delay: 5",
                   optionBytes(3, -1, 1, 5)},
        // Only the level byte is missing its partner: the other options keep their
        // program-start values, colour included in both builds.
        StoredCase{"one byte", std::string(1, '\0'), "L - Level: Alpha", "S - Speed: Normal",
                   "V - Video Mode: Color", "K - KeyRepeat Delay: 5", optionBytes(1, 0, 1, 5)},
        StoredCase{"first byte 1", "\x01" + optionBytes(3, -1, 1, 9).substr(1), "L - Level: Alpha",
                   "S - Speed: Normal", defaultVideo, "K - KeyRepeat Delay: 5",
                   optionBytes(1, 0, buildDefaultColor, 5)},
        StoredCase{"speed 7", optionBytes(2, 7, 1, 5), "L - Level: Beta", "S - Speed: All out!",
                   "V - Video Mode: Color", "K - KeyRepeat Delay: 5", optionBytes(2, -1, 1, 5)},
        StoredCase{"speed -7", optionBytes(2, -7, 1, 5), "L - Level: Beta", "S - Speed: Slow",
                   "V - Video Mode: Color", "K - KeyRepeat Delay: 5", optionBytes(2, 1, 1, 5)},
        StoredCase{"delay 0", optionBytes(1, 1, 0, 0), "L - Level: Alpha", "S - Speed: Slow",
                   "V - Video Mode: Mono", "K - KeyRepeat Delay: 100", optionBytes(1, 1, 0, 100)},
        StoredCase{"delay 200", optionBytes(1, 0, 0, 200), "L - Level: Alpha", "S - Speed: Normal",
                   "V - Video Mode: Mono", "K - KeyRepeat Delay: 1", optionBytes(1, 0, 0, 1)},
        StoredCase{"delay 101", optionBytes(1, 0, 0, 101), "L - Level: Alpha", "S - Speed: Normal",
                   "V - Video Mode: Mono", "K - KeyRepeat Delay: 1", optionBytes(1, 0, 0, 1)},
        StoredCase{"delay 100", optionBytes(1, 0, 0, 100), "L - Level: Alpha", "S - Speed: Normal",
                   "V - Video Mode: Mono", "K - KeyRepeat Delay: 100", optionBytes(1, 0, 0, 100)},
        StoredCase{"colour 2 kept as it is", optionBytes(1, 0, 2, 5), "L - Level: Alpha",
                   "S - Speed: Normal", "V - Video Mode: Color", "K - KeyRepeat Delay: 5",
                   optionBytes(1, 0, 2, 5)},
        StoredCase{"level 0", optionBytes(0, 0, 1, 5), "L - Level: Alpha", "S - Speed: Normal",
                   "V - Video Mode: Color", "K - KeyRepeat Delay: 5", optionBytes(1, 0, 1, 5)},
        StoredCase{"level -5", optionBytes(-5, 0, 1, 5), "L - Level: Alpha", "S - Speed: Normal",
                   "V - Video Mode: Color", "K - KeyRepeat Delay: 5", optionBytes(1, 0, 1, 5)},
        StoredCase{"level past the list", optionBytes(4, 0, 1, 5), "L - Level: Alpha",
                   "S - Speed: Normal", "V - Video Mode: Color", "K - KeyRepeat Delay: 5",
                   optionBytes(1, 0, 1, 5)},
        StoredCase{"an eighth byte: rewritten unchanged", optionBytes(2, 1, 0, 9) + "\x09",
                   "L - Level: Beta", "S - Speed: Slow", "V - Video Mode: Mono",
                   "K - KeyRepeat Delay: 9", optionBytes(2, 1, 0, 9)}),
    [](const auto& info) { return support::caseName(info.param.what); });

// ---------------------------------------------------------------------------
// The keys

struct KeysCase {
    // The keys are typed in order into a fresh menu, and only the one row that they should affect
    // is compared.
    const char* what;
    std::string file;  // empty: no gloz.cfg
    std::vector<const char*> keys;
    int row;
    const char* line;
};
void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.what; }

// A key typed in lower case names its case so: "s from Slow" is LowerSFromSlow,
// beside SFromSlow.
std::string keysCaseName(const KeysCase& c) {
    // Test names have to be unique, and "s from Slow" and "S from Slow" would otherwise come out
    // the same. Only a single letter as first word counts: "d: speed" gets the prefix, "other keys
    // do nothing" does not, since its second character is a t.
    const bool lower = std::islower(static_cast<unsigned char>(c.what[0])) &&
                       (c.what[1] == ' ' || c.what[1] == ':' || c.what[1] == '\0');
    return (lower ? "Lower" : "") + support::caseName(c.what);
}

class MenuKeys : public GameTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(MenuKeys, StepTheOptionsAndWriteNothing) {
    const KeysCase& c = GetParam();
    writeThreeLevels();
    if (!c.file.empty()) support::writeFile("gloz.cfg", c.file);
    // None of the cases ends with a key that leaves the menu, so the script runs out there and the
    // options file must be just as it was, absent or unchanged.
    auto r = support::play(menuKeys(c.keys));
    EXPECT_FALSE(r.exited) << c.what;
    EXPECT_EQ(lineText(c.row), c.line) << c.what;
    if (c.file.empty())
        EXPECT_FALSE(fs::exists("gloz.cfg")) << c.what;
    else
        EXPECT_EQ(support::readFile("gloz.cfg"), c.file) << c.what;
}

// These files put one option at the end of its range or at another value, so that one key press
// shows the step or the wrap. The last one, changed, has every option away from its default, to
// show what D resets.
const std::string allOut = optionBytes(1, -1, 1, 5);
const std::string slow = optionBytes(1, 1, 1, 5);
const std::string delay1 = optionBytes(1, 0, 1, 1);
const std::string delay100 = optionBytes(1, 0, 1, 100);
const std::string gamma = optionBytes(3, 0, 1, 5);
const std::string mono = optionBytes(1, 0, 0, 5);
const std::string changed = optionBytes(3, 1, 0, 77);

// Small letters step up and capitals step down. Speed wraps through -1, 0 and 1, and delay through
// 1 to 100. Level wraps upwards past the list but stays at 1 going down. A key without a character
// arrives as 0 and then its scan code, and the menu takes that code as a letter: Left is 75, which
// is K, Delete is 83, S, and F10 is 68, D. Right, Up and Down are 77, 72 and 80, the letters M, H
// and P, which no option uses.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    ::testing::Values(
        KeysCase{"l", "", {"l"}, 12, "L - Level: Beta"},
        KeysCase{"l l", "", {"l", "l"}, 12, "L - Level: Gamma"},
        KeysCase{"l past the list", "", {"l", "l", "l"}, 12, "L - Level: Alpha"},
        KeysCase{"l after the wrap", "", {"l", "l", "l", "l"}, 12, "L - Level: Beta"},
        KeysCase{"L at level 1", "", {"L"}, 12, "L - Level: Alpha"},
        KeysCase{"L from level 3", gamma, {"L"}, 12, "L - Level: Beta"},
        KeysCase{"S from Normal", "", {"S"}, 13, "S - Speed: All out!"},
        KeysCase{"S from All out!", allOut, {"S"}, 13, "S - Speed: Slow"},
        KeysCase{"S from Slow", slow, {"S"}, 13, "S - Speed: Normal"},
        KeysCase{"s from All out!", allOut, {"s"}, 13, "S - Speed: Normal"},
        KeysCase{"s from Normal", "", {"s"}, 13, "S - Speed: Slow"},
        KeysCase{"s from Slow", slow, {"s"}, 13, "S - Speed: All out!"},
        KeysCase{"V from Color",
                 "",
                 {"V"},
                 14,
                 build::palmtop ? "V - Video Mode: Color" : "V - Video Mode: Mono"},
        KeysCase{"v from Mono", mono, {"v"}, 14, "V - Video Mode: Color"},
        KeysCase{"V twice", mono, {"V", "v"}, 14, "V - Video Mode: Mono"},
        KeysCase{"V from colour 2", optionBytes(1, 0, 2, 5), {"V"}, 14, "V - Video Mode: Mono"},
        KeysCase{"K from 5", "", {"K"}, 15, "K - KeyRepeat Delay: 4"},
        KeysCase{"k from 5", "", {"k"}, 15, "K - KeyRepeat Delay: 6"},
        KeysCase{"K from 1", delay1, {"K"}, 15, "K - KeyRepeat Delay: 100"},
        KeysCase{"k from 100", delay100, {"k"}, 15, "K - KeyRepeat Delay: 1"},
        KeysCase{"k from 1", delay1, {"k", "k"}, 15, "K - KeyRepeat Delay: 3"},
        KeysCase{"Left acts as K", delay1, {"Left"}, 15, "K - KeyRepeat Delay: 100"},
        KeysCase{"Delete acts as S", "", {"Delete"}, 13, "S - Speed: All out!"},
        KeysCase{"F10 acts as D", changed, {"F10"}, 15, "K - KeyRepeat Delay: 5"},
        KeysCase{"Right, Up, Down do nothing",
                 changed,
                 {"Right", "Up", "Down"},
                 15,
                 "K - KeyRepeat Delay: 77"},
        KeysCase{"other keys do nothing",
                 changed,
                 {"x", "Q", "1", "0x00", "0xFF"},
                 13,
                 "S - Speed: Slow"},
        KeysCase{"D: level", changed, {"D"}, 12, "L - Level: Alpha"},
        KeysCase{"d: speed", changed, {"d"}, 13, "S - Speed: Normal"},
        KeysCase{"D: video mode", changed, {"D"}, 14, defaultVideo},
        KeysCase{"D: delay", changed, {"D"}, 15, "K - KeyRepeat Delay: 5"}),
    [](const auto& info) { return keysCaseName(info.param); });

TEST_F(GameTest, DefaultsThenEscWritesTheDefaults) {
    writeThreeLevels();
    // All four stored values differ from the defaults, so each byte written back proves that D
    // reset its option.
    support::writeFile("gloz.cfg", optionBytes(3, 1, 0, 77));
    auto r = support::play(menuKeys({"D", "Esc"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(support::readFile("gloz.cfg"), optionBytes(1, 0, buildDefaultColor, 5));
}

TEST_F(GameTest, EveryOptionChangedIsWrittenOnLeaving) {
    writeThreeLevels();
    // From the defaults, l gives level 2, S takes the speed from 0 to -1, V flips the colour and
    // two k's take the delay from 5 to 7.
    auto r = support::play(menuKeys({"l", "S", "V", "k", "k", "Esc"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(support::readFile("gloz.cfg"),
              optionBytes(2, -1, static_cast<uint8_t>(buildDefaultColor ? 0 : 1), 7));
}

// ---------------------------------------------------------------------------
// The level line

struct NameCase {
    // Here the expected line includes its left margin, since the centring depends on the length of
    // the name.
    const char* what;
    std::string list;
    std::string line;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class LevelNames : public GameTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LevelNames, ShowUpToTheFirstFullStopWithACapital) {
    const NameCase& c = GetParam();
    support::writeFile("gloz.dat", c.list);
    support::play(menuKeys({}));
    EXPECT_EQ(support::screenRow(12), c.line) << c.what;
    // The rows above and below are checked because a name wider than the screen could run on into
    // the next row.
    EXPECT_EQ(lineText(11), "") << c.what;
    EXPECT_EQ(lineText(13), "S - Speed: Normal") << c.what << ": nothing spills over";
}

// A 77-character name is the longest the list gives; the line is cut at the
// screen's edge.
const std::string longName = "A" + std::string(76, 'a');
// 12 characters and 28 more fill the 40 columns exactly, so the margin is 0 and the rest of the
// name is dropped.
const std::string longLine = "L - Level: A" + std::string(28, 'a');

// The name is cut at its first full stop, which normally takes off the .glz, and its first letter
// is made a capital. For .hidden nothing remains, yet the blank after the colon still counts in
// the centring: 11 characters give a margin of 14, where 10 would give 15. The "no list" case
// writes an empty file, so it stands for a list without entries.
INSTANTIATE_TEST_SUITE_P(
    Names, LevelNames,
    ::testing::Values(
        NameCase{"lower-case first letter", "level2\n", std::string(11, ' ') + "L - Level: Level2"},
        NameCase{"cut at the first full stop", "abc.def\n",
                 std::string(13, ' ') + "L - Level: Abc"},
        NameCase{"digit first", "9lives\n", std::string(11, ' ') + "L - Level: 9lives"},
        NameCase{"capital kept", "Zed\n", std::string(13, ' ') + "L - Level: Zed"},
        NameCase{"only a suffix", ".hidden\n", std::string(14, ' ') + "L - Level:"},
        NameCase{"no list", "", std::string(6, ' ') + "L - Level: No Levels Found!"},
        NameCase{"longest name", std::string(77, 'a') + "\n", longLine},
        NameCase{"over-long list line", std::string(300, 'a') + "\n", longLine}),
    [](const auto& info) { return support::caseName(info.param.what); });

TEST_F(GameTest, NoLevelListShowsNoLevelsFoundAndPlayingEndsTheProgram) {
    // With no list there is no second level to step to, so l leaves the level at 1, as the stored
    // file below shows.
    auto r = support::play(menuKeys({"l", "Space"}));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(sim::stdoutText(), "Can't load: [NOT_FOUND]\n");
    // The options are written on leaving the menu, before the level is looked for, so the failed
    // start does not lose them.
    EXPECT_EQ(support::readFile("gloz.cfg"), optionBytes(1, 0, buildDefaultColor, 5));
}

TEST_F(GameTest, EmptyLevelListShowsNoLevelsFound) {
    support::writeFile("gloz.dat", "");
    support::writeFile("gloz.cfg", optionBytes(2, 0, 1, 5));
    support::play(menuKeys({}));
    EXPECT_EQ(lineText(12), "L - Level: No Levels Found!");
    auto r = support::play(menuKeys({"Space"}));
    EXPECT_EQ(r.exitCode, 1);
    // The marker tells the two failures apart: an empty list is [DONE], a missing one [NOT_FOUND].
    EXPECT_EQ(sim::stdoutText(), "Can't load: [DONE]\n");
}

// ---------------------------------------------------------------------------
// Leaving to play, and the game cycle

TEST_F(GameTest, PlayingFromLevelThreeWritesItAndStartsIt) {
    writeThreeLevels();
    for (const char* play : {"Space", "Enter"}) {
        // Both keys get a fresh start and a file back at level 1. Otherwise the second round could
        // pass on what the first one had written.
        sim::reset();
        resetGlobals();
        support::writeFile("gloz.cfg", optionBytes(1, 0, 1, 5));
        auto r = support::play(menuKeys({"l", "l", play}) + "end 2\n");
        EXPECT_FALSE(r.exited) << play;
        EXPECT_EQ(support::readFile("gloz.cfg"), optionBytes(3, 0, 1, 5)) << play;
        // The game has counted up to the chosen level itself, from the value one below it that the
        // menu leaves.
        EXPECT_EQ(level, 3) << play;
        EXPECT_STREQ(levelName, "gamma.glz") << play;
        EXPECT_EQ(support::screenRow(0), "████████C") << play;
    }
}

TEST_F(GameTest, MenuReturnsOneBelowTheChosenLevel) {
    writeThreeLevels();
    // The keys are queued directly because mainMenu is called alone here, without the game cycle
    // around it. The carriage return is Enter.
    for (char c : {'l', 'l', '\r'}) sim::queueMenuChar(static_cast<uint8_t>(c));
    mainMenu();
    // The game cycle moves on to the next level before it loads, so the menu leaves level one
    // lower: 2 for a choice of 3. The file keeps the choice itself.
    EXPECT_EQ(level, 2);
    EXPECT_EQ(support::readFile("gloz.cfg"), optionBytes(3, 0, buildDefaultColor, 5));
}

TEST_F(GameTest, EscInPlayReturnsToTheMenuAndTheNextGameStartsAfresh) {
    support::writeFile("gloz.dat", "walk\n");
    support::writeLevel("walk.glz", {
                                        "██████",
                                        "█¥████",
                                        "██████",
                                        "█☺♦███",
                                        "██████",
                                    });
    // A diamond, then a life lost to K and its pause of 2.5 s (45.5 ticks).
    const std::string game = "1 Right down\n2 Right up\n3 K down\n4 K up\n";
    // This first run shows that the moves really score 10 and cost a life. Without it, the zero
    // score and four lives checked at the end would prove nothing.
    auto first = support::play(menuKeys({"Space"}) + game + "end 55\n");
    ASSERT_FALSE(first.exited);
    ASSERT_EQ(p.score, 10);
    ASSERT_EQ(p.lives, 3);

    // Esc comes at tick 60, after the pause that follows the lost life at tick 3 has run out at
    // about tick 49. The empty key list then stops the run in the menu.
    auto again = support::play(menuKeys({"Space"}) + game + "60 Esc down\n" + menuKeys({}));
    ASSERT_FALSE(again.exited);
    EXPECT_EQ(lineText(12), "L - Level: Walk") << "back in the menu";
    EXPECT_EQ(platform::getKeyHandler(), nullptr) << "the menu reads keys unhooked";

    // The tick count goes on through the menu, so the second game has to end at a tick later than
    // the Esc at 60.
    auto next = support::play(menuKeys({"Space"}) + game + "60 Esc down\n" + menuKeys({"Space"}) +
                              "end 70\n");
    ASSERT_FALSE(next.exited);
    EXPECT_EQ(p.score, 0);
    EXPECT_EQ(p.lives, 4);
    EXPECT_EQ(p.dead, 0);
    EXPECT_EQ(level, 1);
    // Gloz is back in column 1 and the diamond he took is there again.
    EXPECT_EQ(support::screenRow(3), "█☻♦███") << "the level starts anew";
    EXPECT_NE(platform::getKeyHandler(), nullptr) << "hooked again for play";
}

TEST_F(GameTest, OptionsThatCannotBeWrittenHoldUntilTheNextMenu) {
    writeThreeLevels();
    support::writeFile("gloz.cfg", optionBytes(1, 0, 1, 5));
    fs::permissions("gloz.cfg",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The child may run as another user, who still needs access to the test's folder; only the
    // file itself is to refuse the write.
    fs::permissions(dir_, fs::perms::all);
    // A failed expectation in the child would not reach this process, so the body reports by its
    // exit code: 1 for the wrong level in play, 2 for the wrong line in the next menu.
    const int code = inChild([] {
        // The choice of beta cannot be saved, but the game still plays it. Back in the menu the
        // file is read again and brings alpha back.
        support::play(menuKeys({"l", "Space"}) + "3 Esc down\n" + menuKeys({}));
        if (std::strcmp(levelName, "beta.glz") != 0) return 1;  // the choice held for the game
        if (lineText(12) != "L - Level: Alpha") return 2;       // the next menu reads the file
        return 0;
    });
    // The folder's own permissions are put back before the result is checked, so a failure does
    // not leave it open to all.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(support::readFile("gloz.cfg"), optionBytes(1, 0, 1, 5));
}

// ---------------------------------------------------------------------------
// Test mode

void writeTestModeFiles() {
    // Six entries leave room for every count below, and each level carries its number as a mark.
    support::writeFile("gloz.dat", "e1\ne2\ne3\ne4\ne5\ne6\n");
    for (int i = 1; i <= 6; ++i)
        writeQuietLevel("e" + std::to_string(i) + ".glz", std::to_string(i));
    // Gloz one step from the exit, nothing to collect.
    support::writeLevel("try.glz", {
                                       "█████T",
                                       "█¥████",
                                       "██████",
                                       "█☺§███",
                                       "██████",
                                   });
}

// In test mode the named file counts as the level after the stored one: stored 3 makes it 4, and
// its exit leads to entry 5 of the list.
TEST_F(GameTest, TestModeCountsTheNamedFileAfterTheStoredLevel) {
    writeTestModeFiles();
    const std::string stored = optionBytes(3, 0, 1, 5);
    support::writeFile("gloz.cfg", stored);
    support::play("end 1\n", "try.glz");
    EXPECT_EQ(level, 4);
    EXPECT_STREQ(levelName, "try.glz");
    EXPECT_EQ(support::screenRow(0), "█████T");

    // One step to the right enters the exit. It lets Gloz through at once because the level has no
    // diamonds, and Esc then ends the program from the next level.
    auto r = support::play("1 Right down\n2 Right up\n4 Esc down\nend 10\n", "try.glz");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(level, 5);
    EXPECT_STREQ(levelName, "e5.glz") << "the stored level plus 2";
    EXPECT_EQ(support::readFile("gloz.cfg"), stored) << "test mode never writes the options";
}

TEST_F(GameTest, TestModeWithoutOptionsStartsAtLevelTwoAndWritesNone) {
    writeTestModeFiles();
    auto r = support::play("1 Right down\n2 Right up\n4 Esc down\nend 10\n", "try.glz");
    EXPECT_EQ(r.exitCode, 0);
    // Without a file the stored level is the default 1, so the count is one for the file, one for
    // the next entry: 2, then 3.
    EXPECT_STREQ(levelName, "e3.glz") << "default level 1: the file is level 2, then entry 3";
    EXPECT_FALSE(fs::exists("gloz.cfg"));
}

TEST_F(GameTest, TestModeUsesTheStoredValuesAsRead) {
    writeTestModeFiles();
    // Without the menu nothing brings level 0 or delay 0 into range: the named
    // file is level 1, and the list goes on with entry 2.
    support::writeFile("gloz.cfg", optionBytes(0, 0, 1, 0));
    support::play("1 Right down\nend 3\n", "try.glz");
    // The menu would have turned this 0 into 100. Here the game runs with the value just as it was
    // read.
    EXPECT_EQ(keyRepeatDelay, 0);
    // Stored level 0 makes the named file level 1, and its exit moves on to 2.
    EXPECT_EQ(level, 2);
    EXPECT_STREQ(levelName, "e2.glz");
}

}  // namespace
