// Hits, lives and wires: the message and its pause, a lost life, game over, what
// comes back after a hit, the key arrays, and the button's wires.
#include <chrono>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "console/statusPanel.h"
#include "platform/platform.h"
#include "tests/support.h"

namespace {

// The fields and texts as each build shows them.
constexpr int livesX = build::palmtop ? 29 : 35;
constexpr int livesY = build::palmtop ? 15 : 22;
constexpr int scoreX = build::palmtop ? 16 : 9;
constexpr uint8_t messageAttr = build::palmtop ? 7 : 15;
constexpr uint8_t bannerAttr = build::palmtop ? 7 : 8;
constexpr uint8_t livesAttr = build::palmtop ? 7 : 2;
const std::string banner = build::palmtop ? std::string(12, ' ') + "Gloz4.0g3 HP95lx"
                                          : std::string(13, ' ') + "Gloz 4.0g Beta";
const std::string gameOver = std::string(15, ' ') + "GAME OVER";

struct StatusShot {
    std::string text;
    std::vector<uint8_t> attrs;
};

StatusShot statusNow() {
    StatusShot s{support::screenRow(build::statusRow), {}};
    for (int x = 0; x < 40; ++x) s.attrs.push_back(sim::screen().at(x, build::statusRow).attr);
    return s;
}

// The status line at each pause, caught from the keyboard handler, which the sim
// machine calls during the delay.
std::vector<StatusShot> duringPause;
void catchStatus(uint8_t) { duringPause.push_back(statusNow()); }

// The characters of a panel field, straight from the screen cells.
std::string field(int x, int y, int width) {
    std::string s;
    for (int i = 0; i < width; ++i) s += static_cast<char>(sim::screen().at(x + i, y).ch);
    return s;
}

void expectRowAttr(const StatusShot& s, uint8_t attr) {
    for (int x = 0; x < 40; ++x) EXPECT_EQ(s.attrs[x], attr) << "column " << x;
}

class HitsTest : public GameTest {
protected:
    // The level start as nextLevel makes it; Gloz is marked in colMap as after
    // his first frame.
    void start(std::initializer_list<std::string> rows) {
        support::startLevel(rows);
        updatePlayer();
        duringPause.clear();
    }

    static void putMoving(int16_t i, int16_t x, int16_t y, int16_t dx, int16_t dy) {
        support::putMovingRoller(i, x, y, dx, dy);
    }

    // Catches the status line in the next pause.
    static void watchPause() { support::watchNextPause(catchStatus); }

    // What Gloz leaves behind when he digs, breaks or takes a cell.
    static void emptyCell(int16_t x, int16_t y) {
        map[y][x] = colMap[y][x] = tileEmpty;
        putCell(x, y, tileEmpty);
    }

    static uint8_t shown(int x, int y) { return support::shown(x, y); }
};

// Start (1,1) on dirt; a diamond, money and a heart beside him; dirt and wires below.
const std::initializer_list<std::string> pickups = {
    "██████████", "█☺ ♦$♥   █", "█░▀▀░▀▀  █", "█        █", "██████████", "█¥█", "███",
};

}  // namespace

TEST_F(HitsTest, ALostLifeShowsTheCausePausesThenTheBannerAndTheLives) {
    start(pickups);
    p.lives = 4;
    watchPause();
    const auto t0 = std::chrono::steady_clock::now();
    playerHit("Gloz zapped!");
    const auto spent = std::chrono::steady_clock::now() - t0;

    ASSERT_EQ(duringPause.size(), 1u);
    EXPECT_EQ(duringPause[0].text, std::string(14, ' ') + "Gloz zapped!");
    expectRowAttr(duringPause[0], messageAttr);

    const StatusShot after = statusNow();
    EXPECT_EQ(after.text, banner);
    expectRowAttr(after, bannerAttr);
    EXPECT_EQ(p.lives, 3);
    EXPECT_EQ(field(livesX, livesY, 2), "03");
    EXPECT_EQ(sim::screen().at(livesX, livesY).attr, livesAttr);
    EXPECT_EQ(sim::screen().at(livesX + 1, livesY).attr, livesAttr);
    EXPECT_EQ(p.dead, 0);

    // 2500 ms are 45.5 ticks of the virtual clock, and no real time.
    EXPECT_EQ(sim::now(), 45);
    EXPECT_LT(spent, std::chrono::milliseconds(2500));
}

TEST_F(HitsTest, WithNoLifeLeftTheGameEndsAndEachFurtherHitEndsItAgain) {
    start(pickups);
    p.lives = 0;
    emptyCell(1, 2);  // dug dirt, which game over does not bring back
    putMoving(0, 7, 3, 1, 0);
    Roller rollersBefore[rollerSlots];
    std::memcpy(rollersBefore, roller, sizeof roller);
    const uint32_t seedBefore = SEED;

    for (const char* message : {"Gloz got zapped!", "You killed Gloz!"}) {
        SCOPED_TRACE(message);
        const int32_t t0 = sim::now();
        duringPause.clear();
        watchPause();
        playerHit(message);
        ASSERT_EQ(duringPause.size(), 1u);
        EXPECT_EQ(duringPause[0].text, std::string(12, ' ') + message);
        expectRowAttr(duringPause[0], messageAttr);
        const StatusShot after = statusNow();
        EXPECT_EQ(after.text, gameOver);
        expectRowAttr(after, messageAttr);
        EXPECT_GE(sim::now() - t0, 45);

        EXPECT_EQ(p.dead, 1);
        EXPECT_EQ(p.lives, 0);
        // Gloz is gone from colMap and the screen.
        EXPECT_EQ(colMap[1][1], tileEmpty);
        EXPECT_EQ(shown(1, 1), tileEmpty);
        // The rollers go on where they are; nothing is put back.
        EXPECT_EQ(std::memcmp(rollersBefore, roller, sizeof roller), 0);
        EXPECT_EQ(SEED, seedBefore);
        EXPECT_EQ(colMap[3][7], tileRoller);
        EXPECT_EQ(map[2][1], tileEmpty);
        EXPECT_EQ(colMap[2][1], tileEmpty);
    }
}

TEST_F(HitsTest, ALostLifeBringsBackDirtAndWiresButNoPickups) {
    start(pickups);
    p.lives = 4;
    // Dug dirt and broken wires, and every pickup taken.
    emptyCell(1, 2);
    emptyCell(2, 2);
    emptyCell(6, 2);
    emptyCell(3, 1);
    emptyCell(4, 1);
    emptyCell(5, 1);
    diamondsGot = 1;
    p.score = 35;
    playerHit("Gloz zapped!");

    struct Cell {
        int x, y;
        uint8_t tile;
    } back[] = {
        {1, 2, tileDirt}, {4, 2, tileDirt}, {2, 2, tileWire},
        {3, 2, tileWire}, {5, 2, tileWire}, {6, 2, tileWire},
    };
    for (const auto& c : back) {
        SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(map[c.y][c.x], c.tile);
        EXPECT_EQ(colMap[c.y][c.x], c.tile);
        EXPECT_EQ(shown(c.x, c.y), c.tile);
    }
    for (int x : {3, 4, 5}) {
        EXPECT_EQ(map[1][x], tileEmpty);
        EXPECT_EQ(colMap[1][x], tileEmpty);
        EXPECT_EQ(shown(x, 1), tileEmpty);
    }
    EXPECT_EQ(diamondsGot, 1);
    EXPECT_EQ(numDiamonds, 1);
    EXPECT_EQ(p.score, 35);
    EXPECT_EQ(p.lives, 3);
    EXPECT_EQ(colMap[1][1], build::playerMarker);
    EXPECT_EQ(shown(1, 1), tilePlayer);
}

// Gloz digs the dirt under him (frame 0), takes the diamond (2), breaks the wire
// under it (3), falls through (4) and gives up a life with K (6).
TEST_F(HitsTest, DugDirtAndABrokenWireComeBackAfterALostLifeInPlay) {
    support::writeLevel("d.glz", {"██████", "█☺   █", "█░♦  █", "██▀  █", "██████", "█¥█", "███"});
    const std::string keys = "0 Down down\n1 Down up\n2 Right down\n3 Right up\n6 K down\n7 K up\n";

    support::play(keys + "end 6\n", "d.glz");
    ASSERT_EQ(p.x, 2);
    ASSERT_EQ(p.y, 3);
    ASSERT_EQ(map[2][1], tileEmpty);
    ASSERT_EQ(map[3][2], tileEmpty);
    ASSERT_EQ(diamondsGot, 1);

    support::play(keys + "end 7\n", "d.glz");
    EXPECT_EQ(p.lives, 3);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(shown(1, 1), tilePlayer);
    for (auto [x, y, tile] : {std::tuple{1, 2, tileDirt}, std::tuple{2, 3, tileWire}}) {
        EXPECT_EQ(map[y][x], tile);
        EXPECT_EQ(colMap[y][x], tile);
        EXPECT_EQ(shown(x, y), tile);
    }
    EXPECT_EQ(map[2][2], tileEmpty);
    EXPECT_EQ(colMap[2][2], tileEmpty);
    EXPECT_EQ(shown(2, 2), tileEmpty);
    EXPECT_EQ(diamondsGot, 1);
    EXPECT_EQ(p.score, 10);
    EXPECT_EQ(field(scoreX, livesY, 5), "00010");
    EXPECT_EQ(field(livesX, livesY, 2), "03");
}

// Every roller goes back to a maker in index order, each drawing its maker and
// then its wait: from the start value the same nine placements as a level start.
TEST_F(HitsTest, ALostLifePlacesEveryRollerAgainInIndexOrder) {
    start({
        "████████████████████████████████████████",
        "█                             ¥        █",
        "█                                      █",
        "█    ¥           ¥                     █",
        "█☺                                     █",
        "████████████████████████████████████████",
    });
    for (int16_t i = 0; i < 9; ++i) putMoving(i, static_cast<int16_t>(8 + 3 * i), 2, 1, 0);
    p.lives = 2;
    SEED = 0x92485AF6u;
    playerHit("Gloz ran into roller!");

    // Worked out by hand: fastRand(3), fastRand(10) + 1 in turn from the start value.
    struct Placement {
        int16_t x, y, wait;
    } expected[9] = {
        {5, 3, 4},  {5, 3, 4},  {30, 1, 6}, {30, 1, 9}, {30, 1, 1},
        {17, 3, 2}, {17, 3, 4}, {17, 3, 5}, {5, 3, 9},
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE("roller " + std::to_string(i));
        EXPECT_EQ(roller[i].x, expected[i].x);
        EXPECT_EQ(roller[i].y, expected[i].y);
        EXPECT_EQ(roller[i].oldX, expected[i].x);
        EXPECT_EQ(roller[i].dx, 0);
        EXPECT_EQ(roller[i].dy, 1);
        EXPECT_EQ(roller[i].wait, expected[i].wait);
        const int x = 8 + 3 * i;
        EXPECT_EQ(colMap[2][x], tileEmpty);
        EXPECT_EQ(shown(x, 2), tileEmpty);
    }
    EXPECT_EQ(SEED, 0xC970AE92u);
}

TEST_F(HitsTest, AHitClearsPressesAndHoldCountsButNotHeldKeys) {
    for (uint8_t lives : {2, 0}) {
        SCOPED_TRACE("lives " + std::to_string(lives));
        sim::reset();
        resetGlobals();
        start(pickups);
        p.lives = lives;
        keyState[scanSpace] = 1;
        keyState[scanRight] = 1;
        keyPressed[scanRight] = 1;
        keyPressed[100] = 1;
        keyCount[scanLeft] = 42;
        keyCount[127] = 9;
        playerHit("You killed Gloz!");
        for (int k = 0; k < numKeys; ++k) {
            EXPECT_EQ(keyPressed[k], 0) << "key " << k;
            EXPECT_EQ(keyCount[k], 0) << "key " << k;
        }
        EXPECT_EQ(keyState[scanSpace], 1);
        EXPECT_EQ(keyState[scanRight], 1);
    }
}

// K held: one hit per frame, each with its pause of 45.5 ticks; the fifth ends the
// game, the sixth shows its message and "GAME OVER" again, and with K up there
// are no more pauses.
TEST_F(HitsTest, KHeldCostsOneLifePerFrameThenEndsTheGame) {
    support::writeLevel("k.glz", {"████████", "█¥█ ☺  █", "████████"});
    struct Case {
        int32_t end;
        const char* lives;
        bool over;
        int32_t now;
    } cases[] = {
        {1, "03", false, 45},    {46, "02", false, 91},  {92, "01", false, 136},
        {137, "00", false, 182}, {183, "00", true, 227}, {228, "00", true, 273},
        {274, "00", true, 274},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("end " + std::to_string(c.end));
        support::play("0 K down\n250 K up\nend " + std::to_string(c.end) + "\n", "k.glz");
        EXPECT_EQ(field(livesX, livesY, 2), c.lives);
        EXPECT_EQ(sim::screen().at(livesX, livesY).attr, livesAttr);
        const StatusShot s = statusNow();
        EXPECT_EQ(s.text, c.over ? gameOver : banner);
        expectRowAttr(s, c.over ? messageAttr : bannerAttr);
        EXPECT_EQ(p.dead, c.over ? 1 : 0);
        EXPECT_EQ(shown(4, 1), c.over ? tileEmpty : tilePlayer);
        EXPECT_EQ(sim::now(), c.now);
    }
}

// Right held from tick 0 walks Gloz along the corridor; K in frame 10 sends him
// back to (1,1) and pauses until tick 55. A key held through the hit, or pressed
// during the pause, counts its hold frames from 0 again: with a repeat delay of 5
// it fires in frame 61. A new press fires at once.
TEST_F(HitsTest, AKeyHeldThroughAHitFiresOnANewPressOrAfterTheDelay) {
    support::writeLevel("c.glz", {"████████████", "█☺         █", "████████████", "█¥█", "███"});
    const std::string held = "0 Right down\n10 K down\n11 K up\n";
    const std::string pressedAgain = held + "56 Right up\n57 Right down\n";
    const std::string duringPauseOnly = "10 K down\n11 K up\n30 Right down\n";
    struct Case {
        const std::string& script;
        int32_t end;
        int x;
    } cases[] = {
        {held, 11, 1},
        {held, 58, 1},
        {held, 61, 1},
        {held, 62, 2},
        {pressedAgain, 57, 1},
        {pressedAgain, 58, 2},
        {duringPauseOnly, 56, 1},
        {duringPauseOnly, 61, 1},
        {duringPauseOnly, 62, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script + "end " + std::to_string(c.end));
        support::play(c.script + "end " + std::to_string(c.end) + "\n", "c.glz");
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, 1);
        EXPECT_EQ(p.lives, 3);
    }
    // Before the frame of the hit he had walked to column 6.
    support::play(held + "end 10\n", "c.glz");
    EXPECT_EQ(p.x, 6);
}

// A hit in mid-jump: back at the start with no jump under way.
TEST_F(HitsTest, AHitInMidJumpEndsTheJump) {
    support::writeLevel("j.glz", {"████████████", "█          █", "█          █", "█          █",
                                  "█☺         █", "████████████", "█¥█", "███"});
    const std::string keys =
        "0 Space down\n0 Right down\n1 Space up\n1 Right up\n2 K down\n3 K up\n";
    support::play(keys + "end 2\n", "j.glz");
    ASSERT_LT(p.jump, 6);
    ASSERT_EQ(p.x, 3);
    // The pause of frame 2 ends at tick 47; two frames later he still stands there.
    support::play(keys + "end 49\n", "j.glz");
    EXPECT_EQ(p.jump, 6);
    EXPECT_EQ(p.dx, 0);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(shown(1, 4), tilePlayer);
}

// The button: every wire of the level is written and drawn, broken or not, and
// nothing else changes.
TEST_F(HitsTest, ResetWiresPutsBackEveryWireAndNothingElse) {
    for (bool breakOne : {true, false}) {
        SCOPED_TRACE(breakOne ? "a wire broken" : "no wire broken");
        sim::reset();
        resetGlobals();
        start(pickups);
        emptyCell(1, 2);  // dug dirt stays dug
        if (breakOne) emptyCell(3, 2);
        // A wire cell drawn over on screen: the button draws it again.
        platform::gotoxy(7, 3);
        platform::putch('X');
        ASSERT_EQ(shown(6, 2), 'X');
        uint8_t mapBefore[mapRows][mapStride], colBefore[mapRows][mapStride];
        std::memcpy(mapBefore, map, sizeof map);
        std::memcpy(colBefore, colMap, sizeof colMap);
        const Player pBefore = p;

        resetWires();

        for (int y = 0; y < mapRows; ++y) {
            for (int x = 0; x < mapStride; ++x) {
                const bool wire = orgMap[y][x] == tileWire;
                const uint8_t wireCode = tileWire;
                EXPECT_EQ(map[y][x], wire ? wireCode : mapBefore[y][x]) << x << "," << y;
                EXPECT_EQ(colMap[y][x], wire ? wireCode : colBefore[y][x]) << x << "," << y;
                if (wire && x < mapCols) {
                    EXPECT_EQ(shown(x, y), tileWire) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(map[2][1], tileEmpty);
        EXPECT_EQ(p.x, pBefore.x);
        EXPECT_EQ(p.y, pBefore.y);
        EXPECT_EQ(p.under, pBefore.under);
        EXPECT_EQ(p.lives, pBefore.lives);
        EXPECT_EQ(p.score, pBefore.score);
    }
}

// Gloz breaks the wire under him, falls through to the row below and walks
// against the button: the wire is back.
TEST_F(HitsTest, TheButtonBringsABrokenWireBackInPlay) {
    support::writeLevel("b.glz", {"██████", "█☺   █", "█▀████", "█  ■ █", "██████", "█¥█", "███"});
    const std::string keys = "3 Right down\n4 Right up\n5 Right down\n6 Right up\n";
    support::play(keys + "end 5\n", "b.glz");
    ASSERT_EQ(p.x, 2);
    ASSERT_EQ(p.y, 3);
    ASSERT_EQ(colMap[2][1], tileEmpty);
    ASSERT_EQ(shown(1, 2), tileEmpty);

    support::play(keys + "end 6\n", "b.glz");
    EXPECT_EQ(p.x, 2);  // the button is solid
    EXPECT_EQ(map[2][1], tileWire);
    EXPECT_EQ(colMap[2][1], tileWire);
    EXPECT_EQ(shown(1, 2), tileWire);
    EXPECT_EQ(p.lives, 4);
}
