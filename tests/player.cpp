// Gloz's movement: what one frame does to him, and what he does to the tiles.
#include <cstring>
#include <string>
#include <vector>

#include "console/statusPanel.h"
#include "platform/platform.h"
#include "tests/support.h"
#include "tests/support/caseName.h"

namespace {

// The code that stands for Gloz in colMap.
constexpr uint8_t marker = build::palmtop ? 2 : 1;

// Code page 437 codes of the tiles the fixtures use.
constexpr uint8_t cEmpty = 32, cWall = 219, cPlayer = 2, cLadder = 124, cDirt = 176, cWire = 223,
                  cExit = 21, cArrowR = 16, cArrowL = 17, cArrowU = 30, cArrowD = 31, cRoller = 9,
                  cZapper = 15, cMoney = 36, cHeart = 3, cRope = 126;

using Rows = std::vector<std::string>;

using support::shown;

// Raw characters of n screen cells from (x, y).
std::string shownText(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(shown(x + i, y));
    return s;
}

// Compares glyph codes only, so a cell redrawn as a space or with another colour still counts as
// blank. The tests that use it clear the screen first, after the level is drawn, so that whatever
// a later frame draws stands out.
bool screenBlank() {
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x)
            if (shown(x, y) != ' ') return false;
    return true;
}

// A level played by calling the routines straight: as nextLevel sets it up, then
// one updatePlayer per frame with the keys given as letters (U D L R, S = Space),
// each pressed and released within its frame.
class PlayerTest : public GameTest {
protected:
    // The base fixture is set up first, then the 40-column text mode that shown() coordinates
    // assume. On the palmtop the window is put at map rows 0 to 13, which is where expectAt looks
    // for him. Four lives and no score are the starting point for the totals in the tests below:
    // one hit gives 3, three hearts give 7.
    void SetUp() override {
        GameTest::SetUp();
        platform::textmode(platform::textModeC40);
        if constexpr (build::palmtop) win = MapWindow{0, 13};
        p.score = 0;
        p.lives = 4;
        p.dead = 0;
    }

    // A letter other than U, D, L or R is taken as Space, not refused, so a mistyped letter in a
    // key string turns into a jump key without a word.
    static uint8_t scanOf(char k) {
        switch (k) {
        case 'U': return scanUp;
        case 'D': return scanDown;
        case 'L': return scanLeft;
        case 'R': return scanRight;
        default: return scanSpace;
        }
    }

    // Each letter sets both the held state and the press flag. The press flag alone makes a key
    // act in this frame whatever keyRepeatDelay holds, as KeyFires shows, so the tests that use
    // frame() don't depend on the delay. keyCount is left alone.
    void frame(const char* keys = "") {
        for (const char* k = keys; *k; ++k) {
            keyState[scanOf(*k)] = 1;
            keyPressed[scanOf(*k)] = 1;
        }
        updatePlayer();
        // Both arrays are emptied whole after the update. A flag left behind would press the key
        // again in the next frame, and a frame("") would no longer be one without keys.
        std::memset(keyState, 0, sizeof keyState);
        std::memset(keyPressed, 0, sizeof keyPressed);
    }

    // One entry is one frame, not one key: {"SR", ""} is a frame with Space and Right together,
    // then a frame with no key at all.
    void frames(const std::vector<const char*>& keys) {
        for (const char* k : keys) frame(k);
    }

    // Where he is between frames: position, mark, and glyph where the screen shows
    // that row.
    void expectAt(int x, int y, const std::string& what = "", uint8_t mark = marker) {
        EXPECT_EQ(p.x, x) << what;
        EXPECT_EQ(p.y, y) << what;
        // Between frames the old position has caught up with the new one. A difference here means
        // that the frame moved him without finishing the step.
        EXPECT_EQ(p.oldX, x) << what;
        EXPECT_EQ(p.oldY, y) << what;
        // The mark is normally the build's own marker. An arrow that moves or pushes him leaves
        // its own code in his cell instead, and a caller checking such a frame passes that code as
        // mark.
        EXPECT_EQ(colMap[y][x], mark) << what;
        // The palmtop shows part of the map, so map row y is at screen row y - win.top. With the
        // window at 6 to 19, row 19 is looked up at screen row 13. Rows outside the window have no
        // glyph to check, and there the test rests on p and colMap alone.
        if (!build::palmtop || (y >= win.top && y <= win.bottom)) {
            EXPECT_EQ(shown(x, build::palmtop ? y - win.top : y), cPlayer) << what;
        }
    }
};

// A room with three rows of headroom over the start (7,4), and holes in the floor
// at columns 1 and 13, where a jump to the left or to the right comes down.
const Rows jumpRoom = {
    "████████████████",
    "█              █",
    "█              █",
    "█              █",
    "█      ☺       █",
    "█ ███████████ ██",
    "████████████████",
    "█¥█",
    "███",
};

}  // namespace

// ---------------------------------------------------------------------------------
// Placing, bringing back and erasing Gloz

TEST_F(PlayerTest, InitPlayerPlacesHimWithoutMarkingColMap) {
    // Stale values are put in first. Without them the checks for dx 0, jump 6 and an empty under
    // could pass just because the fixture happened to start that way.
    p.dx = 1;
    p.jump = 3;
    p.under = cLadder;
    support::placeLevel({"█████", "█ ☺ █", "█████", "█¥█", "███"});
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(p.oldX, 2);
    EXPECT_EQ(p.oldY, 1);
    EXPECT_EQ(p.dx, 0);
    // The count of jump steps taken runs up to 6, so 6 stands for no jump in progress. A level
    // that began with a lower count would have him finish a jump he never started.
    EXPECT_EQ(p.jump, 6);
    EXPECT_EQ(p.under, cEmpty);
    EXPECT_EQ(colMap[1][2], 1) << "the start tile stays until his first frame";
    EXPECT_EQ(shown(2, 1), cPlayer);
}

// One step right puts him on the ladder at (2,1), so under holds the ladder's code. The reset has
// to write that code back to colMap and the screen before it empties under, or the ladder would be
// lost. Unlike the placing of a new level, the reset also marks the start cell in colMap.
TEST_F(PlayerTest, ResetPlayerPutsBackWhatHeCoveredAndMarksTheStart) {
    support::placeLevel({"█████", "█☺| █", "█████", "█¥█", "███"});
    frame("R");
    ASSERT_EQ(p.x, 2);
    ASSERT_EQ(p.under, cLadder);
    p.dx = -1;
    p.jump = 4;
    resetPlayer();
    EXPECT_EQ(colMap[1][2], cLadder);
    EXPECT_EQ(shown(2, 1), cLadder);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(p.oldX, 1);
    EXPECT_EQ(p.oldY, 1);
    EXPECT_EQ(p.dx, 0);
    EXPECT_EQ(p.jump, 6);
    EXPECT_EQ(p.under, cEmpty);
    EXPECT_EQ(colMap[1][1], marker);
    EXPECT_EQ(shown(1, 1), cPlayer);
}

// He stands on the ladder when he is erased, so the cell must show the ladder again and not a
// blank. The byte comparison of the whole Player shows that position, under and jump survive, so
// erasing is no reset.
TEST_F(PlayerTest, ErasePlayerTakesHimOffScreenAndColMapOnly) {
    support::placeLevel({"█████", "█☺| █", "█████", "█¥█", "███"});
    frame("R");
    const Player before = p;
    erasePlayer();
    EXPECT_EQ(colMap[1][2], cLadder);
    EXPECT_EQ(shown(2, 1), cLadder);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
}

// ---------------------------------------------------------------------------------
// Standing, dead

TEST_F(PlayerTest, StandingStillMarksHisCellAndDrawsNothing) {
    support::placeLevel({"█████", "█ ☺ █", "█████", "█¥█", "███"});
    // Cleared after the level is drawn, so his own glyph is gone too. If a still frame redrew him,
    // code 2 would turn up at (2,1) and the screen would no longer be blank.
    platform::clrscr();
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(colMap[1][2], marker);
        EXPECT_EQ(p.x, 2);
        EXPECT_EQ(p.y, 1);
        EXPECT_TRUE(screenBlank()) << "frame " << i;
    }
}

TEST_F(PlayerTest, DeadChangesNothingAndDrawsNothing) {
    // Over empty space, with every kind of key: alive he would fall or move.
    support::placeLevel({"█████", "█ ☺ █", "█   █", "█████", "█¥█", "███"});
    p.dead = 1;
    platform::clrscr();
    const Player before = p;
    // Copies of the full arrays, spare columns included, so a change in a cell far from him is
    // noticed as well. colMap still has the start tile's code 1 at his cell, as no live frame has
    // run. On the palmtop, whose marker is 2, even marking him would show as a difference.
    uint8_t mapBefore[mapRows][mapStride], colBefore[mapRows][mapStride];
    std::memcpy(mapBefore, map, sizeof map);
    std::memcpy(colBefore, colMap, sizeof colMap);
    // An unchanged seed shows that a dead frame draws no random number, as a bounce off a spring
    // would.
    const uint32_t seedBefore = SEED;
    for (const char* keys : {"", "R", "L", "U", "D", "SR", "SU"}) {
        frame(keys);
        EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0) << keys;
    }
    EXPECT_EQ(std::memcmp(mapBefore, map, sizeof map), 0);
    EXPECT_EQ(std::memcmp(colBefore, colMap, sizeof colMap), 0);
    EXPECT_EQ(SEED, seedBefore);
    EXPECT_TRUE(screenBlank());
}

// ---------------------------------------------------------------------------------
// Walking keys

namespace {

// The second position tells a resting place from one in mid-air. After Up and Left he is at (1,1)
// with nothing below and drops to (1,2); after Up and Right he is at (3,1) on top of the wall at
// (3,2) and stays.
struct WalkCase {
    const char* keys;
    int x1, y1;  // after the frame with the keys
    int x2, y2;  // after one more frame without keys
};

class WalkKeys : public PlayerTest, public ::testing::WithParamInterface<WalkCase> {};

// Gloz at (2,2): a wall above him at (2,1) and one to his right at (3,2) meet at a
// corner, with the cell between them, (3,1), open.
const Rows cornerRoom = {
    "███████", "█ █   █", "█ ☺█  █", "███████", "█¥█", "███",
};

}  // namespace

TEST_P(WalkKeys, StepsAsTheKeysSay) {
    const WalkCase& c = GetParam();
    support::placeLevel(cornerRoom);
    frame(c.keys);
    expectAt(c.x1, c.y1, std::string("keys ") + c.keys);
    frame();
    expectAt(c.x2, c.y2, std::string("then no key, after ") + c.keys);
}

// Opposite keys cancel per axis and what is left is then tried. In UDL the rows cancel and Left
// takes him to (1,2). In ULR the columns cancel, and the Up that remains meets the wall at (2,1).
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkKeys,
    ::testing::Values(WalkCase{"UR", 3, 1, 3, 1},  // diagonal through the corner gap
                      WalkCase{"UL", 1, 1, 1, 2},  // diagonal into open air, then falls
                      WalkCase{"L", 1, 2, 1, 2}, WalkCase{"R", 2, 2, 2, 2},  // wall
                      WalkCase{"U", 2, 2, 2, 2},                             // ceiling
                      WalkCase{"D", 2, 2, 2, 2},                             // floor
                      WalkCase{"DL", 2, 2, 2, 2},                            // floor below-left
                      WalkCase{"LR", 2, 2, 2, 2},                            // opposites cancel
                      WalkCase{"UD", 2, 2, 2, 2},
                      WalkCase{"ULR", 2, 2, 2, 2},  // columns cancel, up is blocked
                      WalkCase{"UDL", 1, 2, 1, 2}),
    [](const auto& info) { return std::string(info.param.keys); });

TEST_F(PlayerTest, ClimbsLaddersStandsAboveThemAndFallsThroughAir) {
    support::placeLevel({
        "██████",
        "█    █",
        "█ |  █",
        "█☺|  █",
        "██████",
        "█¥█",
        "███",
    });
    struct Step {
        const char* keys;
        int x, y;
    };
    // The steps build on each other, each starting where the last one ended, so a wrong step makes
    // those after it fail too. The first failure is the one to read.
    const Step steps[] = {
        {"R", 2, 3},                           // into the foot of the ladder
        {"U", 2, 2},                           // climbs
        {"", 2, 2},                            // a ladder below bears him
        {"U", 2, 1},                           // above its top, in an empty cell
        {"", 2, 1},                            // still borne by the ladder
        {"R", 3, 1},                           // off into the air
        {"R", 3, 2},                           // falls; no key is read
        {"", 3, 3},  {"", 3, 3}, {"U", 3, 2},  // up from an empty cell into an empty one
        {"U", 3, 3},                           // falls back; Up is not read
    };
    for (const Step& s : steps) {
        frame(s.keys);
        expectAt(s.x, s.y, std::string("keys ") + s.keys);
    }
    // He passed through both ladder cells, and leaving each put back what he had covered, on the
    // screen and in colMap. The air cell at (3,1) must likewise be empty again, with no mark left
    // in it.
    EXPECT_EQ(shown(2, 3), cLadder);
    EXPECT_EQ(shown(2, 2), cLadder);
    EXPECT_EQ(colMap[3][2], cLadder);
    EXPECT_EQ(colMap[2][2], cLadder);
    EXPECT_EQ(colMap[1][3], cEmpty);
}

// ---------------------------------------------------------------------------------
// The key firing test

namespace {

// A key fires if its press flag is set or if its hold count is greater than the delay. The
// comparison is strict: with delay 5, a count of 5 does not fire and a count of 6 does.
struct FireCase {
    uint8_t delay;
    uint8_t count;
    uint8_t pressed;
    bool fires;
};

class KeyFires : public PlayerTest, public ::testing::WithParamInterface<FireCase> {};

}  // namespace

// The key arrays are filled by hand because frame() sets the press flag for every key it is given,
// and the held cases need that flag at 0. One step from column 1 to column 2 is the sign that the
// key fired.
TEST_P(KeyFires, OnPressOrOnceHeldPastTheDelay) {
    const FireCase& c = GetParam();
    support::placeLevel({"██████", "█☺   █", "██████", "█¥█", "███"});
    keyRepeatDelay = c.delay;
    keyState[scanRight] = 1;
    keyPressed[scanRight] = c.pressed;
    keyCount[scanRight] = c.count;
    updatePlayer();
    EXPECT_EQ(p.x, c.fires ? 2 : 1)
        << "delay " << int(c.delay) << " count " << int(c.count) << " pressed " << int(c.pressed);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyFires,
                         ::testing::Values(FireCase{5, 0, 1, true}, FireCase{5, 3, 1, true},
                                           FireCase{5, 0, 0, false}, FireCase{5, 5, 0, false},
                                           FireCase{5, 6, 0, true}, FireCase{1, 1, 0, false},
                                           FireCase{1, 2, 0, true}, FireCase{100, 100, 0, false},
                                           FireCase{100, 101, 0, true}, FireCase{100, 255, 0, true},
                                           // unsigned: 200 and 128 are above, not negative
                                           FireCase{5, 200, 0, true}, FireCase{127, 128, 0, true}),
                         [](const auto& info) {
                             const FireCase& c = info.param;
                             // The name is made of delay, count and press flag together, since no
                             // one of them is unique in the table. Delay 5 with count 0 occurs
                             // both as Pressed and as Held. Test names may hold letters and digits
                             // but no spaces.
                             return "Delay" + std::to_string(c.delay) + "Count" +
                                    std::to_string(c.count) + (c.pressed ? "Pressed" : "Held");
                         });

// Held from tick 0 at the default delay of 5: the press fires in frame 0, the
// hold count reaches 6 at the start of frame 6, and from then on every frame fires.
TEST_F(GameTest, HeldKeyRepeatsOnceItsCountPassesTheDelay) {
    support::writeLevel("r.glz", {
                                     "████████████████████",
                                     "█☺                 █",
                                     "████████████████████",
                                     "█¥█",
                                     "███",
                                 });
    struct Case {
        const char* script;
        int x;
    };
    // With "end N" the frames 0 to N - 1 have run. Starting at column 1, "end 7" counts the steps
    // of frames 0 and 6 and gives column 3; "end 10" counts frames 0, 6, 7, 8 and 9 and gives
    // column 6. In the last two cases the second press moves him in frame 4, and its count passes
    // the delay in frame 10, which only "end 11" includes.
    const Case cases[] = {
        {"0 Right down\nend 1\n", 2},
        {"0 Right down\nend 6\n", 2},
        {"0 Right down\nend 7\n", 3},
        {"0 Right down\nend 10\n", 6},
        // Let go at 3 and pressed again at 4: the new press fires, the count starts over.
        {"0 Right down\n3 Right up\n4 Right down\nend 10\n", 3},
        {"0 Right down\n3 Right up\n4 Right down\nend 11\n", 4},
    };
    for (const Case& c : cases) {
        support::play(c.script, "r.glz");
        EXPECT_EQ(p.x, c.x) << c.script;
        EXPECT_EQ(shown(c.x, 1), cPlayer) << c.script;
        EXPECT_EQ(shown(c.x - 1, 1), cEmpty) << c.script;
    }
}

// ---------------------------------------------------------------------------------
// Jumps

namespace {

// dx is the column change of each step, and it is fixed at take-off for the whole jump.
struct JumpCase {
    const char* keys;
    int dx;
};

class FreeJump : public PlayerTest, public ::testing::WithParamInterface<JumpCase> {};

}  // namespace

TEST_P(FreeJump, SixStepsUpAndDownThenFalls) {
    const JumpCase& c = GetParam();
    support::placeLevel(jumpRoom);
    // The row after each step: three up from row 4 and three down again. A jump to the right
    // therefore goes through (8,3), (9,2), (10,1), (11,2), (12,3) and (13,4).
    const int rows[6] = {3, 2, 1, 2, 3, 4};
    // Keys during the jump must not steer it.
    const char* during[6] = {c.keys, "L", "R", "SU", "SL", "D"};
    int lastX = 7, lastY = 4;
    for (int i = 0; i < 6; ++i) {
        frame(during[i]);
        const int x = 7 + c.dx * (i + 1);
        expectAt(x, rows[i], std::string(c.keys) + " step " + std::to_string(i + 1));
        // The count goes up by one with each step and is 6 after the last, the same value as at
        // rest. The next frame is thus an ordinary one, in which he can fall.
        EXPECT_EQ(p.jump, i + 1);
        // The cell he came from must be cleared both on the screen and in colMap. A mark left in
        // colMap would stand for a Gloz who is no longer there.
        EXPECT_EQ(shown(lastX, lastY), cEmpty);
        EXPECT_EQ(colMap[lastY][lastX], cEmpty);
        lastX = x;
        lastY = rows[i];
    }
    frame();
    // Left and right jumps come down over a hole and fall into it.
    expectAt(7 + 6 * c.dx, c.dx == 0 ? 4 : 5, std::string(c.keys) + " after");
}

// Left and Right do not cancel at take-off as they do in walking: SLR jumps left. A sideways key
// also wins over Up, and Down beside Right makes no difference. Straight up needs Up without a
// sideways key.
INSTANTIATE_TEST_SUITE_P(Cases, FreeJump,
                         ::testing::Values(JumpCase{"SR", 1}, JumpCase{"SL", -1}, JumpCase{"SU", 0},
                                           JumpCase{"SLR", -1}, JumpCase{"SRU", 1},
                                           JumpCase{"SLU", -1}, JumpCase{"SDR", 1}),
                         [](const auto& info) { return std::string(info.param.keys); });

namespace {

// The steps count along the rightward path from (7,4). For the fifth step, the wall stands at
// (12,3), he stays at (11,2) where the fourth step put him, and the next frame drops him to
// (11,3).
struct BlockedJumpCase {
    const char* what;
    int blockX, blockY;  // a wall put in the room
    int blockedStep;     // the step that meets it
    int stayX, stayY;    // where he stays
    int fallY;           // where the next frame puts him
};

class BlockedJump : public PlayerTest, public ::testing::WithParamInterface<BlockedJumpCase> {};

}  // namespace

TEST_P(BlockedJump, EndsInPlaceAndFallsNextFrame) {
    const BlockedJumpCase& c = GetParam();
    support::placeLevel(jumpRoom);
    // The wall goes into both arrays, because the level is already placed by now and colMap has
    // been filled. It is not drawn, and the test checks no glyph there.
    map[c.blockY][c.blockX] = colMap[c.blockY][c.blockX] = cWall;
    frame("SR");
    // The frame with the keys was the first step already, so blockedStep - 1 more frames bring him
    // to the wall. For a block at the take-off the loop does not run.
    for (int i = 1; i < c.blockedStep; ++i) frame();
    expectAt(c.stayX, c.stayY, c.what);
    // The block ends the jump for good by setting the count to 6. Were the jump only held up, the
    // next frame would try another step instead of letting him fall.
    EXPECT_EQ(p.jump, 6) << c.what;
    frame();
    expectAt(c.stayX, c.fallY, std::string(c.what) + ", next frame");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockedJump,
    ::testing::Values(BlockedJumpCase{"take-off into a wall", 8, 3, 1, 7, 4, 4},
                      BlockedJumpCase{"ceiling at the second step", 9, 2, 2, 8, 3, 4},
                      BlockedJumpCase{"wall at the third step", 10, 1, 3, 9, 2, 3},
                      BlockedJumpCase{"floor on the way down", 12, 3, 5, 11, 2, 3}),
    [](const auto& info) { return support::caseName(info.param.what); });

TEST_F(PlayerTest, JumpPassesLaddersAndCollectsPickupsWithoutEnding) {
    support::placeLevel({
        "████████████████",
        "█         $    █",
        "█        ♦ ♥   █",
        "█       |   |  █",
        "█      ☺       █",
        "█ ███████████ ██",
        "████████████████",
        "█¥█",
        "███",
    });
    frames({"SR", "", "", "", "", ""});
    expectAt(13, 4);
    // A diamond gives 10 and money gives 25. The six steps cross a ladder at (8,3), the diamond,
    // the money, the heart, and the second ladder at (12,3); none of them cuts the jump short, or
    // he would not reach (13,4).
    EXPECT_EQ(p.score, 35);
    EXPECT_EQ(p.lives, 5);
    EXPECT_EQ(diamondsGot, 1);
    const std::pair<int, int> taken[] = {{9, 2}, {10, 1}, {11, 2}};
    for (auto [x, y] : taken) {
        EXPECT_EQ(map[y][x], cEmpty) << x << "," << y;
        EXPECT_EQ(colMap[y][x], cEmpty) << x << "," << y;
        EXPECT_EQ(shown(x, y), cEmpty) << x << "," << y;
    }
    for (int x : {8, 12}) {
        EXPECT_EQ(colMap[3][x], cLadder);
        EXPECT_EQ(shown(x, 3), cLadder);
    }
    frame();
    expectAt(13, 5);
}

TEST_F(PlayerTest, JumpEndsOnARopeWhereHeHangs) {
    support::placeLevel(jumpRoom);
    // The rope lies where the second step of a jump to the right arrives. The cell below it is
    // empty, so that he stays there through three frames without keys shows that the rope holds
    // him.
    map[2][9] = colMap[2][9] = cRope;
    frames({"SR", ""});
    expectAt(9, 2);
    EXPECT_EQ(p.jump, 6);
    frames({"", "", ""});
    expectAt(9, 2);
    frame("SU");  // a jump starts from a rope as from the ground
    expectAt(9, 1);
    EXPECT_EQ(shown(9, 2), cRope);
}

TEST_F(PlayerTest, JumpEndsOnAnArrowWhichCarriesHimNextFrame) {
    support::placeLevel(jumpRoom);
    // As with the rope, the arrow is where the second step arrives. Landing ends the jump, and
    // that first frame leaves the normal marker in his cell; the arrow takes hold one frame later.
    map[2][9] = colMap[2][9] = cArrowR;
    frames({"SR", ""});
    expectAt(9, 2);
    EXPECT_EQ(p.jump, 6);
    EXPECT_EQ(p.under, cArrowR);
    // Space and Left ask for a jump to the left, but the arrow takes him right to (10,2). It acts
    // before the keys are looked at.
    frame("SL");
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(colMap[2][10], cArrowR) << "the carried step leaves the arrow's code";
    EXPECT_EQ(colMap[2][9], cArrowR);
    EXPECT_EQ(shown(9, 2), cArrowR);
    frame();
    expectAt(10, 3);
    EXPECT_EQ(colMap[2][10], cEmpty);
}

// The dirt at (2,2) is what Down alone would dig. With Space held, Down does not reach the walking
// rules, so the dirt stays and no jump starts without a direction.
TEST_F(PlayerTest, SpaceAloneOrWithDownDoesNothing) {
    support::placeLevel({"█████", "█ ☺ █", "██░██", "█ ███", "█████", "█¥█", "███"});
    platform::clrscr();
    for (const char* keys : {"S", "SD", "S", "SD"}) {
        frame(keys);
        EXPECT_EQ(p.x, 2) << keys;
        EXPECT_EQ(p.y, 1) << keys;
        EXPECT_EQ(p.jump, 6) << keys;
    }
    EXPECT_EQ(map[2][2], cDirt);
    EXPECT_EQ(colMap[1][2], marker);
    EXPECT_TRUE(screenBlank());
}

// ---------------------------------------------------------------------------------
// Springs

namespace {

// The direction is the number drawn less one: 0 gives left, 1 straight up, 2 right.
struct SpringCase {
    uint32_t seed;  // fastRand(3) of it: 7 -> 3 % 3 = 0, 9 -> 4 % 3 = 1, 11 -> 5 % 3 = 2
    int dx;
};

class SpringBounce : public PlayerTest, public ::testing::WithParamInterface<SpringCase> {};

const Rows springRoom = {
    "███████████████",
    "█             █",
    "█             █",
    "█             █",
    "█      ☺      █",
    "███████↨███████",
    "█¥█",
    "███",
};

}  // namespace

TEST_P(SpringBounce, BouncesAtOnceInTheDrawnDirectionWithoutReadingKeys) {
    const SpringCase& c = GetParam();
    support::placeLevel(springRoom);
    SEED = c.seed;
    // Space and Left would start a jump to the left. With seeds 9 and 11 he goes up or right all
    // the same, so the spring decides and not the keys. The bounce takes its first step in this
    // same frame, hence row 3 and a count of 1.
    frame("SL");
    expectAt(7 + c.dx, 3);
    EXPECT_EQ(p.dx, c.dx);
    EXPECT_EQ(p.jump, 1);
    // Five more frames complete the six steps. He lands in row 4 at column 1, 7 or 13; in the
    // middle case that is over the spring again.
    frames({"", "", "", "", ""});
    expectAt(7 + 6 * c.dx, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpringBounce, ::testing::Values(SpringCase{7, -1}, SpringCase{9, 0}, SpringCase{11, 1}),
    [](const auto& info) {
        const SpringCase& c = info.param;
        return "Seed" + std::to_string(c.seed) + (c.dx < 0 ? "Left" : c.dx > 0 ? "Right" : "Up");
    });

TEST_F(PlayerTest, SpringBlockedAtTakeOffBouncesAgainNextFrame) {
    Rows rows = springRoom;
    // Walls at (6,3), (7,3) and (8,3) close off the first step in all three directions, so a
    // bounce cannot get away whatever is drawn.
    rows[3] = "█     ███     █";
    support::placeLevel(rows);
    SEED = 11;  // 11 -> 5 and 5 -> 2: both bounce to the right, into the wall
    frame();
    expectAt(7, 4);
    EXPECT_EQ(p.jump, 6);
    EXPECT_EQ(SEED, 5u);
    // The cell to his right, (8,4), is free, so a Right that was read would move him. He stays,
    // and the seed goes from 5 to 2: the spring drew again and left no turn for the keys.
    frame("R");
    expectAt(7, 4);
    EXPECT_EQ(SEED, 2u);
}

// ---------------------------------------------------------------------------------
// Arrows

namespace {

struct ArrowCase {
    const char* glyph;
    uint8_t code;
    int x, y;  // where the arrow at (2,2) carries him
};

class ArrowCarry : public PlayerTest, public ::testing::WithParamInterface<ArrowCase> {};

}  // namespace

// The gap at (2,3) gives the downward arrow a cell to carry him to. In the other cases it shows
// that an arrow bears him as well, since he goes its way and does not fall through the gap.
TEST_P(ArrowCarry, CarriesOneCellAndLeavesItsCodeForThatFrame) {
    const ArrowCase& c = GetParam();
    support::placeLevel(
        {"█████", "█ ☺ █", std::string("█ ") + c.glyph + " █", "██ ██", "█████", "█¥█", "███"});
    frame("D");
    expectAt(2, 2, "on the arrow");
    EXPECT_EQ(p.under, c.code);
    frame("SU");
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    // In the frame that carries him, his new cell gets the arrow's code and not the marker, though
    // the screen shows him there. The plain frame below puts the marker in, which expectAt checks
    // with its default mark.
    EXPECT_EQ(colMap[c.y][c.x], c.code);
    EXPECT_EQ(shown(c.x, c.y), cPlayer);
    EXPECT_EQ(colMap[2][2], c.code);
    EXPECT_EQ(shown(2, 2), c.code);
    frame();
    expectAt(c.x, c.y, "a frame later");
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowCarry,
                         ::testing::Values(ArrowCase{"►", cArrowR, 3, 2},
                                           ArrowCase{"◄", cArrowL, 1, 2},
                                           ArrowCase{"▲", cArrowU, 2, 1},
                                           ArrowCase{"▼", cArrowD, 2, 3}),
                         [](const auto& info) {
                             switch (info.param.code) {
                             case cArrowR: return "Right";
                             case cArrowL: return "Left";
                             case cArrowU: return "Up";
                             default: return "Down";
                             }
                         });

TEST_F(PlayerTest, ArrowIntoAWallKeepsPushingWithNoKeyActing) {
    // Empty below the arrow: being pushed, he does not fall either.
    support::placeLevel({"█████", "█☺►█", "██ ██", "█████", "█¥█", "███"});
    frame("R");
    expectAt(2, 1);
    // His first frame on the arrow drew him, so the screen is cleared only now. From here on he is
    // pushed against the wall without moving, and such frames draw nothing, while colMap has the
    // arrow's code in his cell.
    platform::clrscr();
    for (const char* keys : {"", "L", "U", "D", "SU", "SL", "LU"}) {
        frame(keys);
        EXPECT_EQ(p.x, 2) << keys;
        EXPECT_EQ(p.y, 1) << keys;
        EXPECT_EQ(p.oldX, 2) << keys;
        EXPECT_EQ(colMap[1][2], cArrowR) << keys;
        EXPECT_EQ(p.under, cArrowR) << keys;
        EXPECT_EQ(p.jump, 6) << keys;
    }
    EXPECT_TRUE(screenBlank());
}

TEST_F(PlayerTest, ArrowCarriesHimOntoPickups) {
    support::placeLevel({"███████", "█☺►♦$ █", "███████", "█¥█", "███"});
    frame("R");
    frame();
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.score, 10);
    EXPECT_EQ(diamondsGot, 1);
    // The pickup is gone from map, while colMap has the arrow's code in the same cell because he
    // was carried there. The two arrays are meant to differ in this frame.
    EXPECT_EQ(map[1][3], cEmpty);
    EXPECT_EQ(colMap[1][3], cArrowR);
    frame("R");  // standing on the former diamond cell now; Right walks on
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.score, 35);
}

// ---------------------------------------------------------------------------------
// Wires

TEST_F(PlayerTest, WireBreaksUnderHimAndHeFallsThroughNextFrame) {
    support::placeLevel({"█████", "█☺  █", "█▀███", "█████", "█¥█", "███"});
    frame();
    expectAt(1, 1);
    // The wire goes in the same frame in which he stands on it, but he is still at (1,1) at its
    // end. The fall is left to the next frame, which finds the cell below him empty.
    EXPECT_EQ(map[2][1], cEmpty);
    EXPECT_EQ(colMap[2][1], cEmpty);
    EXPECT_EQ(shown(1, 2), cEmpty);
    // orgMap keeps the wire, so what breaks is the level in play and not the level as it was
    // loaded.
    EXPECT_EQ(orgMap[2][1], cWire);
    frame("R");  // falling: the key is not read
    expectAt(1, 2);
}

// Breaking the wire does not use up the frame: he walks off to the wall beside it and never falls.
// Without this order he could not cross a row of wires.
TEST_F(PlayerTest, WireBreaksAndHisKeysStillActInThatFrame) {
    support::placeLevel({"█████", "█☺  █", "█▀███", "█████", "█¥█", "███"});
    frame("R");
    expectAt(2, 1);
    EXPECT_EQ(map[2][1], cEmpty);
    EXPECT_EQ(shown(1, 2), cEmpty);
}

TEST_F(PlayerTest, RunsAcrossARowOfWiresBreakingEachBehindHim) {
    support::placeLevel({"████████", "█☺     █", "█▀▀▀▀▀██", "████████", "█¥█", "███"});
    // Each frame breaks the wire below him and steps on to the next, so five frames take him from
    // column 1 to column 6 and break the wires at 1 to 5. Column 6 has a wall below it, where he
    // can stand still.
    for (int i = 0; i < 5; ++i) frame("R");
    expectAt(6, 1);
    for (int x = 1; x <= 5; ++x) {
        EXPECT_EQ(map[2][x], cEmpty) << x;
        EXPECT_EQ(shown(x, 2), cEmpty) << x;
    }
    frame();
    expectAt(6, 1);
}

// ---------------------------------------------------------------------------------
// Dirt

namespace {

// In a case that does not dig, (x, y) is where he was stopped and leftBehind is not looked at,
// which is why it is 0 there.
struct DirtCase {
    const char* what;
    Rows rows;
    std::vector<const char*> keys;
    int x, y;  // where he ends
    int dirtX, dirtY;
    bool dug;
    uint8_t leftBehind;  // shown at the cell above the dirt, if he dug
};

class DirtDigging : public PlayerTest, public ::testing::WithParamInterface<DirtCase> {};

}  // namespace

TEST_P(DirtDigging, DugOnlyByOneRowStraightDown) {
    const DirtCase& c = GetParam();
    support::placeLevel(c.rows);
    frames(c.keys);
    EXPECT_EQ(p.x, c.x) << c.what;
    EXPECT_EQ(p.y, c.y) << c.what;
    if (c.dug) {
        EXPECT_EQ(map[c.dirtY][c.dirtX], cEmpty) << c.what;
        EXPECT_EQ(p.under, cEmpty) << c.what;
        EXPECT_EQ(p.jump, 6) << c.what;
        EXPECT_EQ(shown(c.dirtX, c.dirtY), cPlayer) << c.what;
        EXPECT_EQ(shown(c.dirtX, c.dirtY - 1), c.leftBehind) << c.what;
        // Digging is a step like others: the cell above gets back what he had covered, which is
        // empty floor, a ladder or an arrow depending on the case.
        EXPECT_EQ(colMap[c.dirtY - 1][c.dirtX], c.leftBehind) << c.what;
    } else {
        EXPECT_EQ(map[c.dirtY][c.dirtX], cDirt) << c.what;
        EXPECT_EQ(colMap[c.dirtY][c.dirtX], cDirt) << c.what;
        EXPECT_EQ(shown(c.dirtX, c.dirtY), cDirt) << c.what;
    }
}

// The frames are counted so that each case stops right at the dirt. The jump starts at (1,4) and
// its fifth step would come down on (6,3); the dirt there stops him at (5,2), and the list ends
// before the frame that would let him fall.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtDigging,
    ::testing::Values(DirtCase{"Down from the floor",
                               {"█████", "█☺  █", "█░███", "█ ███", "█████", "█¥█", "███"},
                               {"D"},
                               1,
                               2,
                               1,
                               2,
                               true,
                               cEmpty},
                      DirtCase{"Down from a ladder",
                               {"█████", "█☺| █", "██░██", "█████", "█¥█", "███"},
                               {"R", "D"},
                               2,
                               2,
                               2,
                               2,
                               true,
                               cLadder},
                      DirtCase{"carried down by an arrow",
                               {"█████", "█☺  █", "█▼███", "█░███", "█████", "█¥█", "███"},
                               {"D", ""},
                               1,
                               3,
                               1,
                               3,
                               true,
                               cArrowD},
                      DirtCase{"Right into dirt beside him",
                               {"█████", "█☺░ █", "█████", "█¥█", "███"},
                               {"R"},
                               1,
                               1,
                               2,
                               1,
                               false,
                               0},
                      DirtCase{"Down and Right into dirt below-right",
                               {"█████", "█☺  █", "██░██", "█████", "█¥█", "███"},
                               {"DR"},
                               1,
                               1,
                               2,
                               2,
                               false,
                               0},
                      DirtCase{"Up into dirt above",
                               {"█████", "█░  █", "█☺  █", "█████", "█¥█", "███"},
                               {"U"},
                               1,
                               2,
                               1,
                               1,
                               false,
                               0},
                      DirtCase{"carried right into it by an arrow",
                               {"██████", "█☺►░ █", "██████", "█¥█", "███"},
                               {"R", "", ""},
                               2,
                               1,
                               3,
                               1,
                               false,
                               0},
                      DirtCase{"falling onto it",
                               {"█████", "█☺  █", "█ ███", "█░███", "█████", "█¥█", "███"},
                               {"", "", ""},
                               1,
                               2,
                               1,
                               3,
                               false,
                               0},
                      DirtCase{"a jump coming down onto it diagonally",
                               {"█████████", "█       █", "█       █", "█     ░ █", "█☺      █",
                                "█████████", "█¥█", "███"},
                               {"SR", "", "", "", ""},
                               5,
                               2,
                               6,
                               3,
                               false,
                               0}),
    [](const auto& info) { return support::caseName(info.param.what); });

// ---------------------------------------------------------------------------------
// Pickups, score and lives

TEST_F(PlayerTest, HeartsRaiseLivesPastFour) {
    support::placeLevel({"███████", "█☺♥♥♥ █", "███████", "█¥█", "███"});
    frames({"R", "R", "R"});
    EXPECT_EQ(p.lives, 7);
    EXPECT_EQ(map[1][4], cEmpty);
    EXPECT_EQ(colMap[1][3], cEmpty);
    // The panel shows lives as two digits with a leading zero, at a different place in each build.
    // Starting from 4, three hearts make 07.
    if constexpr (build::palmtop) {
        EXPECT_EQ(shownText(29, 15, 2), "07");
    } else {
        EXPECT_EQ(shownText(35, 22, 2), "07");
    }
}

namespace {

struct ScoreCase {
    int16_t before;
    const char* pickup;
    int16_t after;
};

class ScoreStops : public PlayerTest, public ::testing::WithParamInterface<ScoreCase> {};

}  // namespace

// The score stops at 32767 instead of turning negative.
TEST_P(ScoreStops, AtTheLargestSixteenBitValue) {
    const ScoreCase& c = GetParam();
    // A second diamond is shut in at (1,3), out of his reach. One is therefore still to be had
    // after the pickup, also in the cases where the pickup is the other diamond.
    support::placeLevel(
        {"█████", std::string("█☺") + c.pickup + " █", "█████", "█♦█", "█¥█", "███"});
    p.score = c.before;
    frame("R");
    EXPECT_EQ(p.score, c.after);
    char text[8];
    std::snprintf(text, sizeof text, "%05d", c.after);
    if constexpr (build::palmtop) {
        EXPECT_EQ(shownText(16, 15, 5), text);
    } else {
        EXPECT_EQ(shownText(9, 22, 5), text);
    }
}

// The limit is tried from both sides for each pickup. 32757 + 10 is exactly 32767 and fits; 32758
// + 10 would be 32768, one more than 16 signed bits hold, and is stopped. For money the same
// border lies between 32742 and 32743.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreStops,
    ::testing::Values(ScoreCase{0, "♦", 10}, ScoreCase{100, "$", 125}, ScoreCase{32757, "♦", 32767},
                      ScoreCase{32758, "♦", 32767}, ScoreCase{32742, "$", 32767},
                      ScoreCase{32743, "$", 32767}, ScoreCase{32767, "♦", 32767},
                      ScoreCase{32767, "$", 32767}),
    [](const auto& info) {
        const ScoreCase& c = info.param;
        return "From" + std::to_string(c.before) +
               (std::string(c.pickup) == "$" ? "WithMoney" : "WithADiamond");
    });

// Two diamonds, money and a heart through the demo runner: the panel in the
// build's own places, formats and attributes.
TEST_F(GameTest, PickupsShowOnThePanel) {
    support::writeLevel("s.glz", {
                                     "██████████",
                                     "█☺♦$♥♦ ♦ █",
                                     "██████████",
                                     "█¥█",
                                     "███",
                                 });
    // Each key goes down and up within one tick, so it gives one step and no repeat. Four steps
    // from column 1 cross a diamond, money, a heart and a diamond: 10 + 25 + 10 points and one
    // more life. The third diamond, at column 7, is left so that the gauge is only partly filled.
    support::play(
        "0 Right down\n0 Right up\n1 Right down\n1 Right up\n2 Right down\n2 Right up\n"
        "3 Right down\n3 Right up\nend 6\n",
        "s.glz", true);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.score, 45);
    EXPECT_EQ(p.lives, 5);
    EXPECT_EQ(diamondsGot, 2);
    const auto& s = sim::screen();
    if constexpr (build::palmtop) {
        EXPECT_EQ(shownText(16, 15, 5), "00045");
        EXPECT_EQ(shownText(29, 15, 2), "05");
        EXPECT_EQ(shownText(35, 15, 4), "0001");
        for (int x : {16, 29, 35}) EXPECT_EQ(s.at(x, 15).attr, 7) << x;
    } else {
        EXPECT_EQ(shownText(9, 22, 5), "00045");
        EXPECT_EQ(shownText(35, 22, 2), "05");
        for (int x = 9; x <= 13; ++x) EXPECT_EQ(s.at(x, 22).attr, 2) << x;
        for (int x = 35; x <= 36; ++x) EXPECT_EQ(s.at(x, 22).attr, 2) << x;
        // Gauge: q = 39 * 2 / 3 = 26, so cells 1 to 25 are filled.
        for (int x = 1; x <= 25; ++x) {
            EXPECT_EQ(s.at(x, 23).ch, 254) << x;
            EXPECT_EQ(s.at(x, 23).attr, 4) << x;
        }
        for (int x = 26; x <= 38; ++x) EXPECT_EQ(s.at(x, 23).ch, 249) << x;
        EXPECT_EQ(s.at(0, 23).ch, 'E');
        EXPECT_EQ(s.at(39, 23).ch, 'F');
    }
}

// ---------------------------------------------------------------------------------
// Exit, roller reset, button

TEST_F(PlayerTest, ExitIsSolidWithDiamondsLeft) {
    support::placeLevel({"█████", "█☺§ █", "█████", "█♦█", "█¥█", "███"});
    frame("R");
    expectAt(1, 1);
    EXPECT_EQ(colMap[1][2], cExit);
    EXPECT_EQ(shown(2, 1), cExit);
    // The name is still empty, so pushing against the exit loaded no other level. ExitOpen has the
    // opposite case, with no diamond left.
    EXPECT_STREQ(levelName, "");
}

namespace {

struct ExitCase {
    const char* what;
    Rows rows;
    std::vector<const char*> keys;
};

class ExitOpen : public PlayerTest, public ::testing::WithParamInterface<ExitCase> {};

}  // namespace

TEST_P(ExitOpen, StartsTheNextLevelAtOnce) {
    const ExitCase& c = GetParam();
    support::writeFile("gloz.dat", "next\n");
    // Tiles of the next level where Gloz and the exit were, to show that nothing
    // of the old frame is drawn or marked over them.
    support::writeLevel("next.glz", {"████████", "█$♥▓ ☺ █", "████████", "█¥█", "███"});
    // The list and the next level must be on disk before the keys are played, because the frame
    // that enters the exit loads them at once, inside updatePlayer.
    support::placeLevel(c.rows);
    frames(c.keys);
    EXPECT_STREQ(levelName, "next.glz") << c.what;
    EXPECT_EQ(level, 1) << c.what;
    EXPECT_EQ(p.x, 5) << c.what;
    EXPECT_EQ(p.y, 1) << c.what;
    EXPECT_EQ(p.oldX, 5) << c.what;
    EXPECT_EQ(p.jump, 6) << c.what;
    // Placing leaves the start tile's code 1, and the frame that changed levels must not add a
    // mark of its own. On the palmtop, where the marker is 2, a mark made too early would show up
    // here.
    EXPECT_EQ(colMap[1][5], 1) << c.what << ": the new start is not marked yet";
    EXPECT_EQ(shown(5, 1), cPlayer) << c.what;
    const uint8_t next[] = {cMoney, cHeart, 178};
    for (int x = 1; x <= 3; ++x) {
        EXPECT_EQ(colMap[1][x], next[x - 1]) << c.what << " column " << x;
        EXPECT_EQ(shown(x, 1), next[x - 1]) << c.what << " column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitOpen,
    ::testing::Values(
        ExitCase{"a level without diamonds", {"█████", "█☺§ █", "█████", "█¥█", "███"}, {"R"}},
        ExitCase{
            "the last diamond taken", {"██████", "█☺♦§ █", "██████", "█¥█", "███"}, {"R", "R"}},
        ExitCase{
            "carried in by an arrow", {"██████", "█☺►§ █", "██████", "█¥█", "███"}, {"R", ""}}),
    [](const auto& info) { return support::caseName(info.param.what); });

TEST_F(PlayerTest, RollerResetTileIsSolidAndResetsEveryRollerEachPush) {
    support::placeLevel({"█████", "█☺♫ █", "█████", "█¥█", "███"});
    for (int push = 0; push < 2; ++push) {
        // Every wait is set to 0 before each push, so a value of 1 or more afterwards must come
        // from that very push, the second one included.
        for (int i = 0; i < numRollers; ++i) roller[i].wait = 0;
        frame("R");
        expectAt(1, 1);
        EXPECT_EQ(shown(2, 1), 14);
        for (int i = 0; i < numRollers; ++i)
            EXPECT_GE(roller[i].wait, 1) << "push " << push << " roller " << i;
    }
}

TEST_F(PlayerTest, ButtonIsSolidAndPutsTheWiresBack) {
    support::placeLevel({"██████", "█☺ ■ █", "█▀████", "██████", "█¥█", "███"});
    frame("R");  // breaks the wire under the start and steps off it
    expectAt(2, 1);
    // The wire has to be broken at this point. Otherwise finding it in place after the button
    // would prove nothing, so the test stops here if it is not.
    ASSERT_EQ(map[2][1], cEmpty);
    frame("R");
    expectAt(2, 1);
    EXPECT_EQ(p.jump, 6);
    EXPECT_EQ(map[2][1], cWire);
    EXPECT_EQ(colMap[2][1], cWire);
}

// ---------------------------------------------------------------------------------
// Hazards

namespace {

// hx and hy give the cell of the hazard, which is beside, above or below him depending on the
// case, and hazard is the code that must still be there after the hit.
struct HazardCase {
    const char* what;
    Rows rows;
    std::vector<const char*> keys;
    int hx, hy;
    uint8_t hazard;
};

class HazardHit : public PlayerTest, public ::testing::WithParamInterface<HazardCase> {};

}  // namespace

// The hit itself is playerHit's; here: it is taken, and Gloz is neither marked nor
// drawn on the hazard.
TEST_P(HazardHit, HitsHim) {
    const HazardCase& c = GetParam();
    support::placeLevel(c.rows);
    frames(c.keys);
    EXPECT_EQ(p.lives, 3) << c.what;
    EXPECT_EQ(colMap[c.hy][c.hx], c.hazard) << c.what;
    EXPECT_EQ(shown(c.hx, c.hy), c.hazard) << c.what;
    // The old position equals the start, so the hit has already brought him back by the end of the
    // frame. Had he been drawn or marked where he was heading, the checks on the hazard's cell
    // above would fail.
    EXPECT_EQ(p.oldX, p.startX) << c.what;
    EXPECT_EQ(p.oldY, p.startY) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HazardHit,
    ::testing::Values(
        HazardCase{
            "walks into a roller", {"█████", "█☺○ █", "█████", "█¥█", "███"}, {"R"}, 2, 1, cRoller},
        HazardCase{
            "walks into a zapper", {"█████", "█☺☼ █", "█████", "█¥█", "███"}, {"R"}, 2, 1, cZapper},
        HazardCase{
            "stands on a roller", {"███", "█☺█", "█○█", "███", "█¥█", "███"}, {"R"}, 1, 2, cRoller},
        HazardCase{
            "stands on a zapper", {"███", "█☺█", "█☼█", "███", "█¥█", "███"}, {"R"}, 1, 2, cZapper},
        HazardCase{"jumps into a roller",
                   {"█████", "█   █", "█ ○ █", "█☺  █", "█████", "█¥█", "███"},
                   {"SR"},
                   2,
                   2,
                   cRoller},
        HazardCase{"carried onto a zapper",
                   {"██████", "█☺►☼ █", "██████", "█¥█", "███"},
                   {"R", ""},
                   3,
                   1,
                   cZapper}),
    [](const auto& info) { return support::caseName(info.param.what); });

namespace {

// Kept outside the fixture because the key handler is a plain function that is given nothing but
// the byte, so it has no other place to leave what it saw.
std::string statusDuringPause;

// Keyboard bytes reach a hooked handler inside the hit's pause, while the status
// line still shows the cause.
void catchStatus(uint8_t) { statusDuringPause = support::screenRow(build::statusRow); }

struct CauseCase {
    const char* what;
    Rows rows;
    const char* keys;
    const char* message;
};

class HitCause : public PlayerTest, public ::testing::WithParamInterface<CauseCase> {};

}  // namespace

// The message can only be read while the hit pauses, which happens inside frame(). So a key byte
// is scheduled for just after now, the handler copies the status line when it arrives, and the
// copy is compared afterwards. If no byte came during the pause, the cleared string would stay
// empty and the test would fail.
TEST_P(HitCause, NamesWhatHitHim) {
    const CauseCase& c = GetParam();
    support::placeLevel(c.rows);
    statusDuringPause.clear();
    platform::setKeyHandler(catchStatus);
    // The high bit makes this a key release in PC scan codes. Which key it is plays no part, as
    // catchStatus ignores the byte and only needs to be called.
    sim::scheduleKey(sim::now() + 1, 0x80 | scanK);
    frame(c.keys);
    platform::setKeyHandler(nullptr);
    const std::string message = c.message;
    // The message is centred in 40 columns, rounding down: "Gloz zapped!" has 12 characters and
    // starts after 14 spaces, "Gloz ran into roller!" has 21 and starts after 9.
    EXPECT_EQ(statusDuringPause, std::string((40 - message.size()) / 2, ' ') + message) << c.what;
}

// The zapper has one text for walking into it and another for standing on it, while the roller has
// the same text for both.
INSTANTIATE_TEST_SUITE_P(Cases, HitCause,
                         ::testing::Values(CauseCase{"walks into a roller",
                                                     {"█████", "█☺○ █", "█████", "█¥█", "███"},
                                                     "R",
                                                     "Gloz ran into roller!"},
                                           CauseCase{"stands on a roller",
                                                     {"███", "█☺█", "█○█", "███", "█¥█", "███"},
                                                     "",
                                                     "Gloz ran into roller!"},
                                           CauseCase{"walks into a zapper",
                                                     {"█████", "█☺☼ █", "█████", "█¥█", "███"},
                                                     "R",
                                                     "Gloz zapped!"},
                                           CauseCase{"stands on a zapper",
                                                     {"███", "█☺█", "█☼█", "███", "█¥█", "███"},
                                                     "",
                                                     "Gloz got zapped!"}),
                         [](const auto& info) { return support::caseName(info.param.what); });

TEST_F(PlayerTest, HangingOnARopeOverHazardsDoesNotHurt) {
    support::placeLevel({"███████", "█☺~~~ █", "██☼○☼██", "███████", "█¥█", "███"});
    // Three steps along the ropes take him over a zapper, a roller and a zapper, and the two
    // frames without keys keep him above the last. Standing on any of these without a rope costs a
    // life, as HazardHit shows.
    frames({"R", "R", "R", "", ""});
    expectAt(4, 1);
    EXPECT_EQ(p.lives, 4);
    EXPECT_EQ(shown(2, 1), cRope);
    EXPECT_EQ(shown(3, 1), cRope);
}

// ---------------------------------------------------------------------------------
// Open edges: every cell off the map is solid

namespace {

struct EdgeCase {
    const char* what;
    Rows rows;
    std::vector<const char*> keys;
    int x, y;
    uint8_t mark = marker;  // an arrow leaves its own code
};

class OpenEdge : public PlayerTest, public ::testing::WithParamInterface<EdgeCase> {};

Rows bottomRows() {
    // Nineteen entries fill rows 0 to 18, so the row added at the end is row 19, the last of the
    // map, with Gloz at column 2 and nothing below him.
    Rows r(19, "");
    r[0] = "█¥█";
    r[1] = "███";
    r.push_back("  ☺  ");
    return r;
}

// The wall character takes several bytes in UTF-8, so a string cannot be filled with it by count
// and is built by appending. walls(39) followed by Gloz puts him at column 39.
std::string walls(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "█";
    return s;
}

}  // namespace

TEST_P(OpenEdge, OffTheMapIsSolid) {
    const EdgeCase& c = GetParam();
    if constexpr (build::palmtop) {
        // Row 19 is outside the usual palmtop window of rows 0 to 13. Moving the window before the
        // level is placed lets expectAt check his glyph there too.
        if (c.y > 13) win = MapWindow{6, 19};
    }
    support::placeLevel(c.rows);
    uint8_t orgBefore[mapRows][mapStride];
    std::memcpy(orgBefore, orgMap, sizeof orgMap);
    frames(c.keys);
    expectAt(c.x, c.y, c.what, c.mark);
    // Besides where he ends, the test looks for stray writes. orgMap must not change at all, and
    // column 40, just past the last one he can stand in, must still be 0 in every row after he has
    // pushed right from column 39.
    EXPECT_EQ(std::memcmp(orgBefore, orgMap, sizeof orgMap), 0) << c.what;
    for (int y = 0; y < mapRows; ++y) {
        EXPECT_EQ(map[y][40], 0) << c.what << " row " << y;
        EXPECT_EQ(colMap[y][40], 0) << c.what << " row " << y;
    }
}

// The jump through row 0 starts in row 1, so its first step is allowed and its second would leave
// the map; he stays in row 0. The jump from the corner is stopped at its first step.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenEdge,
    ::testing::Values(
        EdgeCase{"up from row 0", {"☺   ", "████", "█¥█", "███"}, {"U", "U"}, 0, 0},
        EdgeCase{"left from column 0", {"☺   ", "████", "█¥█", "███"}, {"L"}, 0, 0},
        EdgeCase{"up and left from the corner", {"☺   ", "████", "█¥█", "███"}, {"UL"}, 0, 0},
        EdgeCase{"jump left from the corner", {"☺   ", "████", "█¥█", "███"}, {"SL"}, 0, 0},
        EdgeCase{"jump up from row 0", {"☺   ", "████", "█¥█", "███"}, {"SU"}, 0, 0},
        EdgeCase{
            "a jump up through row 0", {"    ", " ☺  ", "████", "█¥█", "███"}, {"SU", ""}, 1, 0},
        EdgeCase{"standing in row 19 over nothing", bottomRows(), {"", "", "D"}, 2, 19},
        EdgeCase{"arrow at column 0 pushing left",
                 {"◄☺  ", "████", "█¥█", "███"},
                 {"L", "", ""},
                 0,
                 0,
                 cArrowL},
        EdgeCase{"right from column 39",
                 {walls(39) + "☺", walls(40), "█¥█", "███"},
                 {"R", "UR", "DR"},
                 39,
                 0}),
    [](const auto& info) { return support::caseName(info.param.what); });

// ---------------------------------------------------------------------------------
// A whole level of our own, start to exit, through the demo runner

TEST_F(GameTest, PlaysALevelFromStartToExit) {
    support::writeFile("gloz.dat", "one\ntwo\nsecond\n");
    support::writeLevel("first.glz", {
                                         "████████████████████",
                                         "█                  █",
                                         "█                  █",
                                         "█                  █",
                                         "█        ♦       § █",
                                         "█      |████ ███████",
                                         "█      |           █",
                                         "█☺ ♦ $ |           █",
                                         "████████████████████",
                                         "█¥█",
                                         "███",
                                     });
    support::writeLevel("second.glz", {"████████████████████", "█  ☺               █",
                                       "████████████████████", "█¥█", "███"});
    // Walk right along the floor to the ladder, climb it, walk to the edge of the
    // gap and jump over it straight into the exit.
    std::string script;
    // Down and up in the same tick make a press that acts once and never builds up a hold count,
    // so one tap is exactly one step.
    auto tap = [&script](int tick, const char* key) {
        script += std::to_string(tick) + " " + key + " down\n" + std::to_string(tick) + " " + key +
                  " up\n";
    };
    // Six steps right go from (1,7) to the foot of the ladder at column 7, past the diamond and
    // the money. Three up reach (7,4), above the ladder's top, and four right pass the second
    // diamond and stop at (11,4), beside the gap at column 12.
    for (int t = 0; t < 6; ++t) tap(t, "Right");
    for (int t = 6; t < 9; ++t) tap(t, "Up");
    for (int t = 9; t < 13; ++t) tap(t, "Right");
    // Space is still down when Right is tapped, so both are there in frame 13 and make a jump to
    // the right. Its sixth step, in frame 18, arrives at (17,4), the exit, which is open because
    // both diamonds have been taken by then.
    script += "13 Space down\n";
    tap(13, "Right");
    script += "14 Space up\nend 25\n";
    auto r = support::play(script, "first.glz");
    EXPECT_FALSE(r.exited) << r.output;
    EXPECT_STREQ(levelName, "second.glz");
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(p.score, 45);
    EXPECT_EQ(p.lives, 4);
    // The level text has the start tile ☺, code 1, while the screen has Gloz himself as ☻, code 2.
    // The darker face shows that he was drawn over his start.
    EXPECT_EQ(support::screenRow(1), "█  ☻               █");
    EXPECT_EQ(support::screenRow(build::statusRow).find(build::bannerLine) != std::string::npos,
              true);
    if constexpr (build::palmtop) {
        // Two diamonds and the money from the first level make 45, and the panel still shows it in
        // the second: a change of level keeps the score.
        EXPECT_EQ(shownText(16, 15, 5), "00045");
    } else {
        EXPECT_EQ(shownText(9, 22, 5), "00045");
    }
}
