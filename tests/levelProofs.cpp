// The shipped level set: every level in the list is well formed, and its proof
// script, played from the level's start, takes every diamond and enters the exit.
// The same scripts run in both builds, so they also show that both play alike.
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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

int countOf(const std::string& bytes, uint8_t code) {
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), static_cast<char>(code)));
}

}  // namespace

TEST(ShippedLevels, ListHasAtLeastTenShortNames) {
    const auto names = listedLevels();
    EXPECT_GE(names.size(), 10u);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size()) << "a level is listed twice";
    for (const auto& n : names) {
        EXPECT_TRUE(!n.empty() && n.size() <= 8) << "'" << n << "'";
        EXPECT_TRUE(std::all_of(n.begin(), n.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        })) << "'" << n << "'";
    }
}

TEST(ShippedLevels, TogetherUseEveryTileWithARoleAndTheBlock) {
    std::set<uint8_t> used;
    for (const auto& n : listedLevels())
        for (char c : readSource(levelsDir + n + ".glz")) used.insert(static_cast<uint8_t>(c));
    // The roller (a fixed mark) and the player tile are left out on purpose.
    for (uint8_t code : {1, 3, 4, 14, 15, 16, 17, 21, 23, 30, 31, 36, 124, 126, 157, 176, 177,
                         178, 223, 254})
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
                EXPECT_FALSE(roleTiles.count(c)) << "open edge at line " << y + 1
                                                 << ", column " << x + 1;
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

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::ValuesIn(listedLevels()),
                         [](const auto& info) { return info.param; });
