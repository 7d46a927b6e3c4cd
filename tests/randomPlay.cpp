// Random play: every shipped level and a few hostile ones, thousands of frames of
// random keys each, and after every frame a check of what must always hold (the
// movers on the map, colMap, the screen, the panel; tests/fuzz/playDriver.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/playDriver.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

constexpr int framesPerLevel = 6000;
// Frames that a game goes on after "GAME OVER" before the next game starts.
constexpr int framesAfterGameOver = 60;

// The test's own generator (xorshift32), so that the keys never depend on the
// game's fastRand and every run plays the same frames.
struct KeyDice {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    bool oneIn(uint32_t n) { return next() % n == 0; }
};

// Presses and releases keys at random before a frame, as the keyboard handler
// would get them: direction keys and Space held for a while, auto-repeat makes
// while held, now and then K for a life, A and Z tapped.
class RandomKeys {
public:
    explicit RandomKeys(uint32_t seed) : dice_{seed} {}
    void releaseAll() { std::fill(std::begin(down_), std::end(down_), false); }
    void beforeFrame() {
        if (down_[scanK]) send(scanK, false);
        for (uint8_t k : {scanLeft, scanRight, scanUp, scanDown, scanSpace}) {
            if (dice_.oneIn(6))
                send(k, !down_[k]);
            else if (down_[k] && dice_.oneIn(10))
                send(k, true);
        }
        if (dice_.oneIn(400)) send(scanK, true);
        for (uint8_t k : {scanA, scanZ}) {
            if (dice_.oneIn(60)) {
                send(k, true);
                send(k, false);
            }
        }
    }

private:
    void send(uint8_t k, bool make) {
        down_[k] = make;
        keyISR(make ? k : static_cast<uint8_t>(k | 0x80));
    }
    KeyDice dice_;
    bool down_[numKeys] = {};
};

struct PlayCase {
    std::string name;   // the fixture's name, and its file name without ".glz"
    std::string bytes;  // the level file
    bool playable = true;
};

// Names the case in test listings instead of its bytes.
[[maybe_unused]] void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

std::string rowsToFile(const std::vector<std::string>& rows) {
    std::string out;
    for (const auto& r : rows) out += r + "\r\n";
    return out;
}

std::string noise(uint32_t seed, size_t n, bool withMaker) {
    KeyDice dice{seed};
    std::string out;
    for (size_t i = 0; i < n; ++i) out += static_cast<char>(dice.next() & 0xFF);
    // The generator picks the bytes; a maker and a start in the first row make
    // sure that the level is played.
    for (char& c : out) {
        if (!withMaker && static_cast<uint8_t>(c) == tileMaker) c = 'x';
    }
    if (withMaker) out = "\x01\x9d" + out;
    return out;
}

std::vector<PlayCase> hostileLevels() {
    std::vector<PlayCase> cases;
    const std::string wall(40, '\xDB');
    const std::string room = "\xDB" + std::string(38, ' ') + "\xDB";

    // Nothing closes the map: arrows point off every edge, Gloz starts on the
    // bottom row and the maker sits in the top corner.
    std::vector<std::string> open(20, std::string(40, ' '));
    open[0][39] = '\x9D';
    open[0][10] = '\x1E';
    open[5][0] = '\x11';
    open[10][39] = '\x10';
    open[19][20] = '\x1F';
    open[19][5] = '\x01';
    open[19][8] = '\x17';
    open[12] = std::string(15, ' ') + std::string(10, '~') + std::string(15, ' ');
    open[14].replace(0, 6, "||||||");
    cases.push_back({"openEdges", rowsToFile(open)});

    // Forty makers along the top; only the first 32 bear rollers.
    std::vector<std::string> makers{std::string(40, '\x9D')};
    for (int y = 1; y < 19; ++y) makers.push_back(room);
    makers[10][20] = '\x01';
    makers.push_back(wall);
    cases.push_back({"fortyMakers", rowsToFile(makers)});

    // No start tile: Gloz starts at column 0, row 0, inside the wall.
    std::vector<std::string> noStart{wall};
    for (int y = 1; y < 19; ++y) noStart.push_back(room);
    noStart[5][10] = '\x9D';
    noStart.push_back(wall);
    cases.push_back({"noStartTile", rowsToFile(noStart)});

    // The start walled in on every side, diagonals too.
    std::vector<std::string> walledIn{wall};
    for (int y = 1; y < 19; ++y) walledIn.push_back(room);
    walledIn[9].replace(9, 3, "\xDB\xDB\xDB");
    walledIn[10].replace(9, 3, "\xDB\x01\xDB");
    walledIn[11].replace(9, 3, "\xDB\xDB\xDB");
    walledIn[3][30] = '\x9D';
    walledIn.push_back(wall);
    cases.push_back({"startInAWall", rowsToFile(walledIn)});

    // Lines of one character: a start, a maker, then single walls.
    std::string ones = "\x01\r\n\x9D\r\n";
    for (int y = 2; y < 20; ++y) ones += "\xDB\r\n";
    cases.push_back({"oneCharacterLines", ones});

    // Lines of 10 000 characters: the first 40 of each are the row.
    std::string longLines;
    for (int y = 0; y < 20; ++y) {
        std::string line = y == 0 || y == 19 ? wall : room;
        if (y == 18) line.replace(5, 6, "\x01  \x9D \x04");
        if (y == 10) line.replace(1, 38, std::string(38, '\xDF'));
        while (line.size() < 10000) line += y % 2 ? "\x9D\x01\x04" : "~| ";
        longLines += line.substr(0, 10000) + "\r\n";
    }
    cases.push_back({"tenThousandCharacterLines", longLines});

    // Every tile with a role, in a closed room, so that the rules meet each other.
    std::vector<std::string> tiles{wall};
    for (int y = 1; y < 19; ++y) tiles.push_back(room);
    tiles[1].replace(1, 38, "\x01  \x04 $ \x03 |  ~~~~ \x9D  \x10   \x11  \x1E \x1F  \x0F\xB1  ");
    tiles[2].replace(1, 38, "\xDF\xDF\xDF\xB0\xB0 \x17 |      \xFE \x0E          \x15 \x09    ");
    tiles[6].replace(4, 30, std::string(30, '\xDF'));
    tiles[9].replace(8, 20, std::string(20, '~'));
    tiles[12].replace(
        2, 30,
        std::string(10, '\xB0') + std::string(10, '\xB2') + "\x04\x04\x04\x04\x03$$\xFE\x0F\xB1");
    for (int y = 3; y < 18; ++y) tiles[y][36] = '|';
    tiles[17].replace(30, 5, "\x9D\x04\x15\x17\x17");
    tiles.push_back(wall);
    cases.push_back({"everyTile", rowsToFile(tiles)});

    cases.push_back({"noiseA", noise(0x1234567u, 900, true)});
    cases.push_back({"noiseB", noise(0xBADC0DEu, 4000, true)});
    cases.push_back({"noiseWithoutMaker", noise(0x5EEDu, 900, false), false});
    return cases;
}

// The shipped level set, read now: another level in levels/ is played too.
std::vector<PlayCase> shippedLevels() {
    std::vector<PlayCase> cases;
    const fs::path dir = fs::path(GLOZ_SOURCE_DIR) / "levels";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".glz") continue;
        std::ifstream f(entry.path(), std::ios::binary);
        cases.push_back(
            {entry.path().stem().string(), std::string(std::istreambuf_iterator<char>(f), {})});
    }
    std::sort(cases.begin(), cases.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return cases;
}

class RandomPlay : public GameTest {
protected:
    // Plays one level for framesPerLevel frames, game after game, checking after
    // every frame; returns the number of frames played.
    int playLevel(const PlayCase& c, uint32_t seed) {
        bool visited[mapRows][mapCols] = {};
        cellsVisited = 0;
        gamesPlayed = 0;
        const std::string file = c.name + ".glz";
        support::writeFile(file, c.bytes);
        // Finishing the level loads it again, entry after entry.
        std::string list;
        for (int i = 0; i < 30; ++i) list += c.name + "\r\n";
        support::writeFile("gloz.dat", list);

        sim::reset();
        resetGlobals();
        if constexpr (build::palmtop) win = MapWindow{0, 13};
        RandomKeys keys(seed);
        int frames = 0;
        int games = 0;
        while (frames < framesPerLevel) {
            int code = 0;
            keys.releaseAll();
            ++games;
            gamesPlayed = games;
            if (!play::startGame(file.c_str(), code)) {
                EXPECT_FALSE(c.playable) << c.name << ": refused, exit code " << code;
                EXPECT_EQ(code, 1) << c.name;
                EXPECT_EQ(support::screenRow(20), "Not enough makers!") << c.name;
                return frames;
            }
            EXPECT_TRUE(c.playable) << c.name << ": a level without a maker was played";
            std::string fault = play::checkBetweenFrames();
            if (!fault.empty()) {
                ADD_FAILURE() << c.name << ", game " << games << ", at the start: " << fault << "\n"
                              << play::describeState();
                return frames;
            }
            int deadFrames = 0;
            while (frames < framesPerLevel && deadFrames < framesAfterGameOver) {
                keys.beforeFrame();
                ++frames;
                if (!play::playFrame(code)) {
                    // Only a level list that has run out ends the program in play.
                    EXPECT_EQ(code, 1) << c.name;
                    const std::string& out = sim::stdoutText();
                    EXPECT_TRUE(out.size() >= 19 &&
                                out.compare(out.size() - 19, 19, "Can't load: [DONE]\n") == 0)
                        << c.name << ": " << out;
                    break;
                }
                fault = play::checkBetweenFrames();
                if (!fault.empty()) {
                    ADD_FAILURE() << c.name << ", game " << games << ", frame " << frames << ": "
                                  << fault << "\n"
                                  << play::describeState();
                    return frames;
                }
                if (p.dead) ++deadFrames;
                if (!visited[p.y][p.x]) {
                    visited[p.y][p.x] = true;
                    ++cellsVisited;
                }
            }
        }
        return frames;
    }
    int cellsVisited = 0;
    int gamesPlayed = 0;
};

class HostileLevel : public RandomPlay, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(HostileLevel, PlaysWithEveryRuleHolding) {
    const PlayCase& c = GetParam();
    const int frames = playLevel(c, 0xC0FFEEu);
    if (c.playable) {
        EXPECT_EQ(frames, framesPerLevel) << c.name;
    }
    if (std::getenv("GLOZ_PLAY_STATS"))
        std::printf("%s: %d cells visited, %d games\n", c.name.c_str(), cellsVisited, gamesPlayed);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileLevel, ::testing::ValuesIn(hostileLevels()),
                         [](const auto& info) { return info.param.name; });

TEST_F(RandomPlay, EveryShippedLevelPlaysWithEveryRuleHolding) {
    const auto levels = shippedLevels();
    ASSERT_FALSE(levels.empty()) << "no levels in " << GLOZ_SOURCE_DIR << "/levels";
    for (const auto& c : levels) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playLevel(c, 0x5EED0000u + static_cast<uint32_t>(c.bytes.size())),
                  framesPerLevel);
        // The keys reach him: he gets about on every shipped level.
        EXPECT_GT(cellsVisited, 20);
        if (std::getenv("GLOZ_PLAY_STATS"))
            std::printf("%s: %d cells visited, %d games\n", c.name.c_str(), cellsVisited,
                        gamesPlayed);
    }
}

}  // namespace
