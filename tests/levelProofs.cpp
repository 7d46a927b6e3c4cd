// The shipped level set: every level in the list is well formed, and its proof
// script, played from the level's start, takes every diamond and enters the exit.
// The same scripts run in both builds, so they also show that both play alike.
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/keyScript.h"
#include "tests/support.h"

namespace {

const std::string levelsDir = std::string(GLOZ_SOURCE_DIR) + "/levels/";

// The entries of the shipped level list, in playing order.
std::vector<std::string> listedLevels() {
    std::vector<std::string> names;
    std::ifstream f(levelsDir + "gloz.dat", std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        names.push_back(line);
    }
    return names;
}

std::string readSource(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The rows of a level file split at its CR LF line ends; empty when a line end
// is anything else.
std::vector<std::string> levelRows(const std::string& bytes) {
    std::vector<std::string> rows;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) return {};
        rows.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return rows;
}

// Every code that the game gives a role; any other code is a plain solid tile.
const std::set<uint8_t> roleTiles = {1,  2,  3,  4,  9,   14,  15,  16,  17,  21,  23,
                                     30, 31, 32, 36, 124, 126, 157, 176, 177, 223, 254};

// Every listed level but the last, which is the ending room.
std::vector<std::string> playableLevels() {
    auto names = listedLevels();
    if (!names.empty()) names.pop_back();
    return names;
}

int countOf(const std::string& bytes, uint8_t code) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), static_cast<char>(code)));
}

// Plays a level's proof alone in test mode, its level file already in the test's
// folder; the tick in which the level is left, or -1 when the script ran out first.
int32_t proofExitTick(const std::string& name) {
    const DemoResult r =
        support::play(readSource(levelsDir + "proofs/" + name + ".keys"), name + ".glz");
    return r.exited ? sim::now() : -1;
}

}  // namespace

TEST(ShippedLevels, ListHasAtLeastTenShortNames) {
    const auto names = listedLevels();
    EXPECT_GE(names.size(), 10u);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size()) << "a level is listed twice";
    for (const auto& n : names) {
        EXPECT_TRUE(!n.empty() && n.size() <= 8) << "'" << n << "'";
        EXPECT_TRUE(
            std::all_of(n.begin(), n.end(),
                        [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
            << "'" << n << "'";
    }
}

TEST(ShippedLevels, TogetherUseEveryTileWithARoleAndTheBlock) {
    std::set<uint8_t> used;
    for (const auto& n : listedLevels())
        for (char c : readSource(levelsDir + n + ".glz")) used.insert(static_cast<uint8_t>(c));
    // The roller (a fixed mark) and the player tile are left out on purpose.
    // The block (178) need not be in every set.
    for (uint8_t code :
         {1, 3, 4, 14, 15, 16, 17, 21, 23, 30, 31, 36, 124, 126, 157, 176, 177, 178, 223, 254})
        EXPECT_TRUE(used.count(code)) << "no level uses code " << int(code);
}

class ShippedLevel : public GameTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ShippedLevel, IsWellFormedAndClosed) {
    const std::string bytes = readSource(levelsDir + GetParam() + ".glz");
    const auto rows = levelRows(bytes);
    ASSERT_EQ(rows.size(), 20u) << "20 lines, each ending in CR LF";
    for (size_t y = 0; y < rows.size(); ++y) {
        ASSERT_EQ(rows[y].size(), 40u) << "line " << y + 1;
        for (size_t x = 0; x < 40; ++x) {
            const uint8_t c = static_cast<uint8_t>(rows[y][x]);
            EXPECT_TRUE(c != 0 && c != 10 && c != 13 && c != 26) << "line " << y + 1;
            // Top, bottom and both sides of plain solid tiles: nothing gets out.
            const bool edge = y == 0 || y == 19 || x == 0 || x == 39;
            if (edge) {
                EXPECT_FALSE(roleTiles.count(c))
                    << "open edge at line " << y + 1 << ", column " << x + 1;
            }
        }
    }
    EXPECT_EQ(countOf(bytes, 1), 1) << "start tiles";
    const int makers = countOf(bytes, 157);
    EXPECT_TRUE(makers >= 1 && makers <= 32) << makers << " makers";
    EXPECT_GE(countOf(bytes, 4), 1) << "a shipped level has diamonds to take";
}

TEST_P(ShippedLevel, ProofTakesEveryDiamondAndReachesTheExit) {
    const std::string name = GetParam();
    const std::string bytes = readSource(levelsDir + name + ".glz");
    const std::string script = readSource(levelsDir + "proofs/" + name + ".keys");
    ASSERT_FALSE(script.empty()) << "no proof for " << name;
    // Played from a copy in the test's own folder, which has no level list: the
    // exit then asks the list for the next level, and that ends the program.
    support::writeFile(name + ".glz", bytes);

    const DemoResult r = support::play(script, name + ".glz");

    ASSERT_TRUE(r.exited) << "the script ended before the level did:\n" << r.output;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(sim::stdoutText(), "Can't load: [NOT_FOUND]\n");
    EXPECT_EQ(numDiamonds, countOf(bytes, 4));
    EXPECT_EQ(diamondsGot, numDiamonds);
    EXPECT_EQ(p.dead, 0);
    EXPECT_GE(p.lives, 4) << "the proof lost a life";
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::ValuesIn(playableLevels()),
                         [](const auto& info) { return info.param; });

TEST(ShippedLevels, TwentyLevelsAndTheEndingRoomLast) {
    const auto names = listedLevels();
    EXPECT_GE(names.size(), 21u);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "end");
}

// The palmtop window opens on rows 0 to 13 and can move down to rows 6 to 19, and it
// stays where the player left it from one level to the next: rows 6 to 13 are the
// ones every position shows.
TEST(ShippedLevels, EveryStartIsInRowsThatTheWindowAlwaysShows) {
    for (const auto& n : listedLevels()) {
        const auto rows = levelRows(readSource(levelsDir + n + ".glz"));
        ASSERT_EQ(rows.size(), 20u) << n;
        int startRow = -1;
        for (int y = 0; y < 20; ++y)
            if (rows[y].find('\x01') != std::string::npos) startRow = y;
        EXPECT_TRUE(startRow >= 6 && startRow <= 13) << n << ": start in row " << startRow;
    }
}

// The ending room: no way on, its maker caged over a drain, and a message in
// plain solid tiles in the rows the palmtop always shows.
TEST(ShippedLevels, EndingRoomIsClosedWithItsMessageInPlainTiles) {
    const std::string name = listedLevels().back();
    const auto rows = levelRows(readSource(levelsDir + name + ".glz"));
    ASSERT_EQ(rows.size(), 20u);
    std::string text;
    for (int y = 0; y < 20; ++y) {
        for (int x = 1; x < 39 && y > 0 && y < 19; ++x) {
            const uint8_t c = static_cast<uint8_t>(rows[y][x]);
            EXPECT_NE(c, 21) << "an exit at " << x << "," << y;
            if (c == 157) {
                EXPECT_EQ(static_cast<uint8_t>(rows[y + 1][x]), 177)
                    << "maker at " << x << "," << y;
            }
            if (c >= 'A' && c <= 'Z') {
                EXPECT_TRUE(y >= 6 && y <= 13) << "letter in row " << y;
                EXPECT_FALSE(roleTiles.count(c));
            }
        }
        text += rows[y] + "\n";
    }
    EXPECT_NE(text.find("WON"), std::string::npos);
    EXPECT_NE(text.find("ESC"), std::string::npos);
    EXPECT_NE(text.find("MENU"), std::string::npos);
}

class SecondEpisode : public GameTest {};

// The levels after finale use the whole map and take their time: play in at least
// 17 rows, a diamond or the exit below row 13 (the palmtop scrolls to see it), and
// a perfect run of 300 frames or more for the middle one.
TEST_F(SecondEpisode, UsesTheWholeMapAndItsRunsTakeTime) {
    const auto names = listedLevels();
    const auto finale = std::find(names.begin(), names.end(), "finale");
    ASSERT_NE(finale, names.end());
    const std::vector<std::string> episode(finale + 1, names.end() - 1);
    EXPECT_EQ(episode.size(), 20u);

    std::vector<int32_t> frames;
    for (const auto& n : episode) {
        const std::string bytes = readSource(levelsDir + n + ".glz");
        const auto rows = levelRows(bytes);
        ASSERT_EQ(rows.size(), 20u) << n;
        int rowsWithPlay = 0;
        bool belowTheWindow = false;
        for (int y = 0; y < 20; ++y) {
            bool play = false;
            for (char ch : rows[y]) {
                const auto c = static_cast<uint8_t>(ch);
                play = play || roleTiles.count(c);
                belowTheWindow = belowTheWindow || (y >= 14 && (c == 4 || c == 21));
            }
            rowsWithPlay += play;
        }
        EXPECT_GE(rowsWithPlay, 17) << n;
        EXPECT_TRUE(belowTheWindow) << n << ": nothing to scroll down to";

        support::writeFile(n + ".glz", bytes);
        const int32_t tick = proofExitTick(n);
        ASSERT_GE(tick, 0) << n;
        frames.push_back(tick + 1);  // the level ends in the frame of that tick
    }
    std::sort(frames.begin(), frames.end());
    const size_t mid = frames.size() / 2;
    EXPECT_GE(frames[mid - 1] + frames[mid], 2 * 300)
        << "median proof " << frames[mid - 1] << " and " << frames[mid];
}

class EndingRoom : public GameTest {};

// Its script walks about and leaves with Esc, which ends a test-mode game well.
TEST_F(EndingRoom, ScriptShowsTheMessageAndEscLeaves) {
    const std::string name = listedLevels().back();
    support::writeFile(name + ".glz", readSource(levelsDir + name + ".glz"));
    const std::string script = readSource(levelsDir + "proofs/" + name + ".keys");
    const size_t esc = script.find(" Esc down");
    ASSERT_NE(esc, std::string::npos) << "the script leaves with Esc";
    const int32_t escTick = std::stoi(script.substr(script.rfind('\n', esc) + 1));

    // Just before Esc: the room and its message on the screen, Gloz alive.
    const DemoResult before =
        support::play(script + "end " + std::to_string(escTick) + "\n", name + ".glz");
    EXPECT_FALSE(before.exited);
    EXPECT_NE(before.output.find("ALL LEVELS WON!"), std::string::npos) << before.output;
    EXPECT_EQ(p.lives, 4);

    const DemoResult r = support::play(script, name + ".glz");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitCode, 0);
}

class LevelSequence : public GameTest {};

// A whole game as a player would have it: from the menu, level after level, the
// rollers drawing on from one level to the next, each proof starting in the frame
// after the one that ended the level before.
TEST_F(LevelSequence, ProofsInTurnFromTheMenuReachTheEndingRoom) {
    const auto names = listedLevels();
    for (const auto& n : names) support::writeFile(n + ".glz", readSource(levelsDir + n + ".glz"));

    // The tick at which each proof ends its level, alone in test mode (without a
    // level list, so that the exit ends the program).
    std::vector<int32_t> exitTick;
    for (const auto& n : playableLevels()) {
        exitTick.push_back(proofExitTick(n));
        ASSERT_GE(exitTick.back(), 0) << n;
    }
    support::writeFile("gloz.dat", readSource(levelsDir + "gloz.dat"));

    std::string script = "menu Enter\n";
    int32_t offset = 0;
    const auto playable = playableLevels();
    for (size_t i = 0; i < playable.size(); ++i) {
        script += shiftedScript(readSource(levelsDir + "proofs/" + playable[i] + ".keys"), offset);
        offset += exitTick[i] + 1;
    }
    script += "end " + std::to_string(offset + 20) + "\n";

    const DemoResult r = support::play(script);
    EXPECT_FALSE(r.exited) << r.output;
    EXPECT_EQ(std::string(levelName), names.back() + ".glz") << r.output;
    EXPECT_EQ(p.dead, 0);
    EXPECT_GE(p.lives, 2) << "lives left at the ending room";
    EXPECT_NE(r.output.find("ALL LEVELS WON!"), std::string::npos) << r.output;
}
