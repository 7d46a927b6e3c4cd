// Rollers: where they are born, how long they wait, how they fall, roll, turn,
// take ropes, vanish in zappers and drains, and when they get Gloz.
//
// Random draws below are worked out by hand from the generator's rule (shift
// right; XOR 0xB4000000 when bit 0 was 0; the result modulo n). Its states from
// the start value 0x92485AF6 on, with the remainders the tests use:
//   s1 FD242D7B  %2=1 %3=1 %10=7      s10 58AE9216 %2=0 %3=1 %10=0
//   s2 7E9216BD  %2=1 %3=0 %10=3      s11 9857490B %2=1 %3=2 %10=3
//   s3 3F490B5E  %2=0 %3=1 %10=6      s12 4C2BA485 %2=1 %3=2 %10=1
//   s4 ABA485AF  %2=1 %3=1 %10=3      s13 2615D242 %2=0 %3=2 %10=0
//   s5 55D242D7  %2=1 %3=0 %10=1      s14 A70AE921 %2=1 %3=2 %10=3
//   s6 2AE9216B  %2=1 %3=1 %10=5      s15 53857490 %2=0 %3=2 %10=6
//   s7 157490B5  %2=1 %3=0 %10=7      s16 9DC2BA48 %2=0 %3=0 %10=4
//   s8 0ABA485A  %2=0 %3=1 %10=8      s17 FAE15D24 %2=0 %3=1 %10=4
//   s9 B15D242D  %2=1 %3=0 %10=1      s18 C970AE92 %2=0 %3=0 %10=8
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/platform.h"
#include "tests/support.h"

namespace {

constexpr uint32_t s0 = 0x92485AF6u, s1 = 0xFD242D7Bu, s2 = 0x7E9216BDu, s4 = 0xABA485AFu,
                   s7 = 0x157490B5u, s9 = 0xB15D242Du, s11 = 0x9857490Bu, s13 = 0x2615D242u,
                   s16 = 0x9DC2BA48u, s18 = 0xC970AE92u;

// What the status line shows at each moment the game pauses, caught from the
// keyboard handler, which the sim machine calls during the delay.
std::vector<std::string> statusDuringPause;
void catchStatus(uint8_t) { statusDuringPause.push_back(support::screenRow(build::statusRow)); }

class RollersTest : public GameTest {
protected:
    // The level start as nextLevel makes it, without the frame loop.
    void start(std::initializer_list<std::string> rows, bool placeRollers = true) {
        support::startLevel(rows, placeRollers);
        statusDuringPause.clear();
    }

    static void putMoving(int16_t i, int16_t x, int16_t y, int16_t dx, int16_t dy) {
        support::putMovingRoller(i, x, y, dx, dy);
    }

    // Catches the status line in the next pause.
    static void watchPause() { support::watchNextPause(catchStatus); }

    static uint8_t shown(int x, int y) { return support::shown(x, y); }

    static int rollerMarks() {
        int n = 0;
        for (auto& row : colMap)
            for (uint8_t c : row) n += c == tileRoller;
        return n;
    }
};

// Three makers, found row by row: (30,1) first, then (5,3) and (17,3).
const std::initializer_list<std::string> threeMakers = {
    "████████████████████████████████████████", "█                             ¥        █",
    "█                                      █", "█    ¥           ¥                     █",
    "█☺                                     █", "████████████████████████████████████████",
};

struct Placement {
    int16_t x, y, wait;
};
// Maker then wait for roller 0 to 8: fastRand(3) and fastRand(10) + 1 in turn,
// from s1 % 3 = 1 (maker (5,3)) and s2 % 10 + 1 = 4 to s17 % 3 = 1, s18 % 10 + 1 = 9.
constexpr Placement firstPlacements[9] = {
    {5, 3, 4},  {5, 3, 4},  {30, 1, 6}, {30, 1, 9}, {30, 1, 1},
    {17, 3, 2}, {17, 3, 4}, {17, 3, 5}, {5, 3, 9},
};

void expectFirstPlacements() {
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE("roller " + std::to_string(i));
        const Roller& r = roller[i];
        EXPECT_EQ(r.x, firstPlacements[i].x);
        EXPECT_EQ(r.y, firstPlacements[i].y);
        EXPECT_EQ(r.oldX, firstPlacements[i].x);
        EXPECT_EQ(r.oldY, firstPlacements[i].y);
        EXPECT_EQ(r.dx, 0);
        EXPECT_EQ(r.dy, 1);
        EXPECT_EQ(r.under, tileMaker);
        EXPECT_EQ(r.wait, firstPlacements[i].wait);
    }
    EXPECT_EQ(SEED, s18);
}

}  // namespace

TEST_F(RollersTest, NineRollersTakeMakerThenWaitFromTheOneGenerator) {
    start(threeMakers, false);
    ASSERT_EQ(numMakers, 3);
    ASSERT_EQ(makerX[0], 30);
    ASSERT_EQ(makerX[1], 5);
    const std::string before = sim::screen().dumpText();
    uint8_t colBefore[mapRows][mapStride];
    std::memcpy(colBefore, colMap, sizeof colMap);

    initRollers();

    expectFirstPlacements();
    // Placement draws nothing and marks nothing; the tenth slot stays unused.
    EXPECT_EQ(sim::screen().dumpText(), before);
    EXPECT_EQ(std::memcmp(colBefore, colMap, sizeof colMap), 0);
    EXPECT_EQ(roller[9].x, 0);
    EXPECT_EQ(roller[9].wait, 0);
}

TEST_F(RollersTest, ResetRollerPlacesFromTheRunningGenerator) {
    start(threeMakers, false);
    SEED = s0;
    putMoving(0, 10, 2, 1, 0);
    resetRoller(0);
    // fastRand(3) from s0 gives s1 % 3 = 1, fastRand(10) + 1 gives s2 % 10 + 1 = 4.
    EXPECT_EQ(roller[0].x, 5);
    EXPECT_EQ(roller[0].y, 3);
    EXPECT_EQ(roller[0].wait, 4);
    EXPECT_EQ(SEED, s2);
    EXPECT_EQ(colMap[2][10], tileEmpty);
    EXPECT_EQ(shown(10, 2), tileEmpty);
}

// nextLevel places the rollers; frames then give rollers 0-2, 3-5, 6-8 a turn
// each, and a roller shows on its turns with a wait of 2 or 1 only.
TEST_F(RollersTest, WaitingRollersShowOnTheirLastTwoTurnsInPlay) {
    support::writeLevel("m.glz", threeMakers);
    support::play("end 0\n", "m.glz");
    expectFirstPlacements();
    // Frame 0: rollers 0-2 wait 4, 4, 6: none shows.
    support::play("end 1\n", "m.glz");
    EXPECT_EQ(shown(30, 1), tileMaker);
    EXPECT_EQ(shown(5, 3), tileMaker);
    EXPECT_EQ(shown(17, 3), tileMaker);

    // Frame 1: roller 4 (wait 1, at (30,1)) and roller 5 (wait 2, at (17,3)) show.
    support::play("end 2\n", "m.glz");
    EXPECT_EQ(shown(30, 1), tileRoller);
    EXPECT_EQ(shown(5, 3), tileMaker);
    EXPECT_EQ(shown(17, 3), tileRoller);
    const uint8_t rollerAttr = build::palmtop ? 0x07 : 0x0E;
    EXPECT_EQ(sim::screen().at(17, 3).attr, rollerAttr);
    EXPECT_EQ(sim::screen().at(30, 1).attr, rollerAttr);
    EXPECT_EQ(colMap[1][30], tileMaker);
    EXPECT_EQ(colMap[3][17], tileMaker);

    // Frame 4: roller 4 falls off its maker to (30,2), which shows the maker again.
    // Frame 6: rollers 0 and 1 (wait 2 by then) show at (5,3).
    support::play("end 7\n", "m.glz");
    EXPECT_EQ(shown(30, 1), tileMaker);
    EXPECT_EQ(shown(30, 2), tileRoller);
    EXPECT_EQ(colMap[2][30], tileRoller);
    EXPECT_EQ(colMap[1][30], tileMaker);
    EXPECT_EQ(shown(5, 3), tileRoller);
    EXPECT_EQ(roller[4].y, 2);
    EXPECT_EQ(roller[0].wait, 1);
}

TEST_F(RollersTest, AWaitingRollerShowsOnlyBelowAWaitOfThree) {
    for (int16_t wait : {1, 2, 3, 4, 10}) {
        SCOPED_TRACE("wait " + std::to_string(wait));
        sim::reset();
        resetGlobals();
        start({"█████", "█ ¥ █", "█   █", "█████", "█☺█", "███"}, false);
        roller[0] = Roller{2, 1, 2, 1, 0, 1, tileMaker, wait};
        for (int16_t turn = 1; turn <= wait; ++turn) {
            const bool shows = wait - turn + 1 < 3;
            updateRoller(0);
            EXPECT_EQ(shown(2, 1), shows ? tileRoller : tileMaker) << "turn " << turn;
            EXPECT_EQ(colMap[1][2], tileMaker) << "turn " << turn;
            EXPECT_EQ(roller[0].wait, wait - turn);
            EXPECT_EQ(roller[0].y, 1);
        }
        updateRoller(0);  // the first moving turn: it falls
        EXPECT_EQ(roller[0].y, 2);
        EXPECT_EQ(colMap[2][2], tileRoller);
        EXPECT_EQ(colMap[1][2], tileMaker);
        EXPECT_EQ(shown(2, 1), tileMaker);
    }
}

TEST_F(RollersTest, ResettingAWaitingRollerPutsTheMakerBack) {
    start({"█████", "█ ¥ █", "█████", "█☺█", "███"}, false);
    roller[0] = Roller{2, 1, 2, 1, 0, 1, tileMaker, 2};
    updateRoller(0);
    ASSERT_EQ(shown(2, 1), tileRoller);
    resetRoller(0);
    EXPECT_EQ(shown(2, 1), tileMaker);
    EXPECT_EQ(colMap[1][2], tileMaker);
    EXPECT_EQ(roller[0].x, 2);
}

// A fresh roller falls out of its maker, lands, is blocked going straight down,
// takes a side from fastRand(2) and stands still that turn, then rolls.
TEST_F(RollersTest, FreshRollerFallsLandsPicksASideAndStandsStill) {
    struct Case {
        uint32_t seed;
        int16_t side;
    } cases[] = {{s0, 1}, {s2, -1}};  // s1 % 2 = 1, s3 % 2 = 0
    for (const auto& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        sim::reset();
        resetGlobals();
        start({"███████", "█  ¥  █", "█     █", "███████", "█☺█", "███"}, false);
        SEED = c.seed;
        roller[0] = Roller{3, 1, 3, 1, 0, 1, tileMaker, 0};

        updateRoller(0);  // falls
        EXPECT_EQ(roller[0].y, 2);
        EXPECT_EQ(roller[0].dx, 0);
        EXPECT_EQ(colMap[2][3], tileRoller);
        EXPECT_EQ(colMap[1][3], tileMaker);
        EXPECT_EQ(shown(3, 2), tileRoller);
        EXPECT_EQ(shown(3, 1), tileMaker);

        const std::string before = sim::screen().dumpText();
        updateRoller(0);  // blocked below: picks a side, stays
        EXPECT_EQ(roller[0].x, 3);
        EXPECT_EQ(roller[0].y, 2);
        EXPECT_EQ(roller[0].dx, c.side);
        EXPECT_EQ(roller[0].dy, 0);
        EXPECT_EQ(sim::screen().dumpText(), before);
        EXPECT_EQ(colMap[2][3], tileRoller);

        updateRoller(0);  // rolls to that side
        EXPECT_EQ(roller[0].x, 3 + c.side);
        EXPECT_EQ(colMap[2][3 + c.side], tileRoller);
        EXPECT_EQ(colMap[2][3], tileEmpty);
        EXPECT_EQ(shown(3, 2), tileEmpty);
        EXPECT_EQ(shown(3 + c.side, 2), tileRoller);
        EXPECT_EQ(rollerMarks(), 1);
    }
}

// Off a ledge a roller falls with its dx, steps diagonally down after landing
// when it can, and otherwise turns back and stands still for that turn.
TEST_F(RollersTest, FallKeepsDxAndTheLandingStepIsDiagonal) {
    start(
        {
            "██████████",
            "█        █",
            "████     █",
            "█        █",
            "█████    █",
            "█        █",
            "██████████",
            "█¥█☺█",
            "█████",
        },
        false);
    SEED = s0;
    putMoving(0, 2, 1, 1, 0);
    struct Step {
        int16_t x, y, dx, dy;
    } steps[] = {
        {3, 1, 1, 0},                 // rolls on the ledge
        {4, 1, 1, 0},  {4, 2, 1, 1},  // falls, keeping dx
        {4, 3, 1, 1},  {5, 4, 1, 1},  // landed on (4,4): one column and one row at once
        {5, 5, 1, 1},                 // falls again
        {5, 5, -1, 0},                // (6,6) is floor: turns back, stays
        {4, 5, -1, 0}, {3, 5, -1, 0}, {2, 5, -1, 0},
        {1, 5, -1, 0}, {1, 5, 1, 0},  // the wall at column 0
        {2, 5, 1, 0},
    };
    for (size_t t = 0; t < std::size(steps); ++t) {
        SCOPED_TRACE("turn " + std::to_string(t + 1));
        updateRoller(0);
        const Roller& r = roller[0];
        EXPECT_EQ(r.x, steps[t].x);
        EXPECT_EQ(r.y, steps[t].y);
        EXPECT_EQ(r.dx, steps[t].dx);
        EXPECT_EQ(r.dy, steps[t].dy);
        EXPECT_EQ(r.oldX, r.x);
        EXPECT_EQ(r.oldY, r.y);
        EXPECT_EQ(colMap[r.y][r.x], tileRoller);
        EXPECT_EQ(shown(r.x, r.y), tileRoller);
        EXPECT_EQ(rollerMarks(), 1);
    }
    // No turn here draws a number: a side is drawn only with dx 0, ropes only on ropes.
    EXPECT_EQ(SEED, s0);
    EXPECT_EQ(shown(2, 1), tileEmpty);
    EXPECT_EQ(shown(4, 3), tileEmpty);
}

TEST_F(RollersTest, TurnsBackAtWallsAtTheMapEdgesAndAtOtherRollers) {
    struct Case {
        const char* name;
        int16_t x, dx;
        int16_t otherX;  // another roller's column, or -1
    } cases[] = {
        {"right edge: the row terminator", 39, 1, -1},
        {"left edge: outside the map", 0, -1, -1},
        {"wall on the right", 19, 1, -1},
        {"wall on the left", 21, -1, -1},
        {"another roller on the right", 10, 1, 11},
        {"another roller on the left", 12, -1, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        resetGlobals();
        start(
            {
                "████████████████████████████████████████",
                "                    █                   ",
                "████████████████████████████████████████",
                "█¥█☺█",
                "█████",
            },
            false);
        SEED = s0;
        putMoving(0, c.x, 1, c.dx, 0);
        if (c.otherX >= 0) putMoving(1, c.otherX, 1, 0, 0);

        updateRoller(0);
        EXPECT_EQ(roller[0].x, c.x);
        EXPECT_EQ(roller[0].y, 1);
        EXPECT_EQ(roller[0].dx, -c.dx);
        EXPECT_EQ(roller[0].dy, 0);
        EXPECT_EQ(colMap[1][c.x], tileRoller);
        if (c.otherX >= 0) {
            EXPECT_EQ(colMap[1][c.otherX], tileRoller);
        }
        EXPECT_EQ(colMap[1][40], 0);

        updateRoller(0);
        EXPECT_EQ(roller[0].x, c.x - c.dx);
        EXPECT_EQ(colMap[1][c.x - c.dx], tileRoller);
        EXPECT_EQ(colMap[1][c.x], tileEmpty);
        EXPECT_EQ(SEED, s0);
    }
}

// Below row 19 there is no map: a roller there stands as on a floor and stays in.
TEST_F(RollersTest, TheRowBelowTheMapIsSolid) {
    start(
        {
            "█¥█☺█", "█████", "█", "█", "█", "█", "█", "█",      "█",      "█",
            "█",     "█",     "█", "█", "█", "█", "█", "█    █", "█    █", "█    █",
        },
        false);
    SEED = s0;
    putMoving(0, 2, 18, 1, 1);
    struct Step {
        int16_t x, y, dx, dy;
    } steps[] = {
        {2, 19, 1, 1},   // falls into the last row
        {2, 19, -1, 0},  // its landing step would leave the map: blocked
        {1, 19, -1, 0}, {1, 19, 1, 0}, {2, 19, 1, 0},
    };
    for (size_t t = 0; t < std::size(steps); ++t) {
        SCOPED_TRACE("turn " + std::to_string(t + 1));
        updateRoller(0);
        EXPECT_EQ(roller[0].x, steps[t].x);
        EXPECT_EQ(roller[0].y, steps[t].y);
        EXPECT_EQ(roller[0].dx, steps[t].dx);
        EXPECT_EQ(roller[0].dy, steps[t].dy);
        EXPECT_EQ(colMap[19][roller[0].x], tileRoller);
    }
    // The array after colMap is orgMap: nothing was written past the last row.
    EXPECT_EQ(orgMap[0][1], tileMaker);
}

// After a move onto a rope, or a blocked attempt on one, with dy 0: dy from
// fastRand(2), and when that is 0, dx from fastRand(3) - 1.
TEST_F(RollersTest, OnARopeTheDirectionIsDrawnAgain) {
    struct Case {
        const char* name;
        const char* row1;
        int16_t x, dx, dy;
        uint32_t seed;
        int16_t endX, endDx, endDy;
        uint32_t endSeed;
    } cases[] = {
        // rolls onto the rope at (3,1)
        {"onto a rope, drops", "█  ~   █", 2, 1, 0, s0, 3, 0, 1, s1},        // s1%2=1
        {"onto a rope, stops", "█  ~   █", 2, 1, 0, s2, 3, 0, 0, s4},        // s3%2=0, s4%3=1
        {"onto a rope, turns left", "█  ~   █", 2, 1, 0, s7, 3, -1, 0, s9},  // s8%2=0, s9%3=0
        {"onto a rope, goes right", "█  ~   █", 2, 1, 0, s9, 3, 1, 0, s11},  // s10%2=0, s11%3=2
        // blocked by the wall at (4,1) while on the rope: reverses, then the rope draws
        {"blocked on a rope", "█  ~█  █", 3, 1, 0, s0, 3, 0, 1, s1},
        // dx 0 and dy 0 on a rope: targets its own cell, which holds 9: blocked, a side
        // from s14%2=1, then the rope: s15%2=0, s16%3=0
        {"standing on a rope", "█  ~   █", 3, 0, 0, s13, 3, -1, 0, s16},
        // a blocked attempt off the rope draws nothing
        {"blocked off a rope", "█  ~█  █", 1, -1, 0, s0, 1, 1, 0, s0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        resetGlobals();
        start({"████████", c.row1, "████████", "█¥█☺█", "█████"}, false);
        putMoving(0, c.x, 1, c.dx, c.dy);
        SEED = c.seed;
        updateRoller(0);
        EXPECT_EQ(roller[0].x, c.endX);
        EXPECT_EQ(roller[0].y, 1);
        EXPECT_EQ(roller[0].dx, c.endDx);
        EXPECT_EQ(roller[0].dy, c.endDy);
        EXPECT_EQ(SEED, c.endSeed);
        EXPECT_EQ(colMap[1][c.endX], tileRoller);
        EXPECT_EQ(map[1][3], tileRope);
    }
}

TEST_F(RollersTest, RopeDrawsOnlyWithDyZero) {
    start({"███████", "█     █", "███~  █", "███~███", "███████", "█¥█☺█", "█████"}, false);
    SEED = s0;
    // Landed at (2,1) with (3,2) a rope: the diagonal step enters it with dy 1.
    putMoving(0, 2, 1, 1, 1);
    updateRoller(0);
    EXPECT_EQ(roller[0].x, 3);
    EXPECT_EQ(roller[0].y, 2);
    EXPECT_EQ(roller[0].dy, 1);
    EXPECT_EQ(roller[0].dx, 1);
    EXPECT_EQ(SEED, s0);
    EXPECT_EQ(roller[0].under, tileRope);
    // Next: the landing step to (4,3) is blocked, so dy 0 on the rope, and the
    // rope draws: s1%2=1.
    updateRoller(0);
    EXPECT_EQ(roller[0].dy, 1);
    EXPECT_EQ(roller[0].dx, 0);
    EXPECT_EQ(SEED, s1);
    // Down onto the rope below, with dy 1: no draw; the rope shows again above.
    updateRoller(0);
    EXPECT_EQ(roller[0].y, 3);
    EXPECT_EQ(SEED, s1);
    EXPECT_EQ(colMap[2][3], tileRope);
    EXPECT_EQ(shown(3, 2), tileRope);
}

// A zapper or drain below or ahead takes the roller at once: it is placed again
// at a maker, its drawn cell gets back what lay there, and the hazard stays.
TEST_F(RollersTest, ZappersAndDrainsPlaceTheRollerAgain) {
    struct Case {
        const char* name;
        const char* row2;
        const char* row3;
        int16_t dx, dy;
        int hazardX, hazardY;
        uint8_t hazard;
    } cases[] = {
        {"zapper below", "█  ~    █", "███☼█████", 1, 0, 3, 3, tileZapper},
        {"drain below", "█  ~    █", "███▒█████", 1, 0, 3, 3, tileDrain},
        {"zapper ahead", "█  ~☼   █", "█████████", 1, 0, 4, 2, tileZapper},
        {"drain ahead", "█ ▒~    █", "█████████", -1, 0, 2, 2, tileDrain},
        {"zapper on the landing step", "█  ~    █", "████☼████", 1, 1, 4, 3, tileZapper},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        resetGlobals();
        start({"█████████", "█¥ █☺█  █", c.row2, c.row3, "█████████"}, false);
        putMoving(0, 3, 2, c.dx, c.dy);
        SEED = s0;
        updateRoller(0);
        // The one maker; wait from s2 % 10 + 1.
        const Roller& r = roller[0];
        EXPECT_EQ(r.x, 1);
        EXPECT_EQ(r.y, 1);
        EXPECT_EQ(r.oldX, 1);
        EXPECT_EQ(r.oldY, 1);
        EXPECT_EQ(r.dx, 0);
        EXPECT_EQ(r.dy, 1);
        EXPECT_EQ(r.under, tileMaker);
        EXPECT_EQ(r.wait, 4);
        EXPECT_EQ(SEED, s2);
        EXPECT_EQ(colMap[2][3], tileRope);
        EXPECT_EQ(shown(3, 2), tileRope);
        EXPECT_EQ(colMap[c.hazardY][c.hazardX], c.hazard);
        EXPECT_EQ(map[c.hazardY][c.hazardX], c.hazard);
        EXPECT_EQ(shown(c.hazardX, c.hazardY), c.hazard);
        EXPECT_EQ(rollerMarks(), 0);
    }
}

// Gloz stands at (4,3); the roller moves into him or stands right above him.
TEST_F(RollersTest, ARollerGetsGlozMovingIntoHimOrFromAbove) {
    struct Case {
        const char* name;
        const char* row3;
        int16_t x, y, dx, dy;
    } cases[] = {
        {"rolling right into him", "█   ☺   █", 3, 3, 1, 0},
        {"rolling left into him", "█   ☺   █", 5, 3, -1, 0},
        {"above him rolling left", "█   ☺   █", 4, 2, -1, 0},
        {"above him standing", "█   ☺   █", 4, 2, 0, 0},
        {"above him rolling right", "█   ☺   █", 4, 2, 1, 0},
        {"landing step onto him", "█  █☺   █", 3, 2, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::reset();
        resetGlobals();
        start({"█████████", "█¥      █", "█       █", c.row3, "█████████"});
        p.lives = 4;
        updatePlayer();  // marks his cell
        ASSERT_EQ(colMap[3][4], build::playerMarker);
        putMoving(0, c.x, c.y, c.dx, c.dy);
        watchPause();
        updateRoller(0);
        ASSERT_EQ(statusDuringPause.size(), 1u);
        EXPECT_EQ(statusDuringPause[0], std::string(12, ' ') + "Roller got Gloz!");
        EXPECT_EQ(p.lives, 3);
        // Every roller went back to the maker; the roller's cell is clear.
        EXPECT_EQ(roller[0].x, 1);
        EXPECT_GT(roller[0].wait, 0);
        EXPECT_EQ(rollerMarks(), 0);
        EXPECT_EQ(shown(c.x, c.y), tileEmpty);
    }
}

// In the frame in which an arrow carried Gloz, his cell holds the arrow's code:
// rollers treat it as an arrow tile. The next frame marks him again.
TEST_F(RollersTest, NoHitInTheFrameHisCellHoldsAnArrowCode) {
    start({"█████████", "█¥      █", "█       █", "█ ☺►    █", "█████████"});
    keyPressed[scanRight] = 1;
    updatePlayer();  // onto the arrow
    keyPressed[scanRight] = 0;
    updatePlayer();  // carried to (4,3)
    ASSERT_EQ(p.x, 4);
    ASSERT_EQ(colMap[3][4], tileArrowRight);
    const int32_t t0 = sim::now();

    putMoving(0, 4, 2, 1, 0);   // right above him
    putMoving(1, 5, 3, -1, 0);  // rolling into him
    updateRoller(0);
    updateRoller(1);
    EXPECT_EQ(sim::now(), t0);  // no pause: no hit
    EXPECT_EQ(p.lives, 0);
    EXPECT_EQ(roller[0].x, 5);  // an ordinary move along the top
    EXPECT_EQ(roller[0].y, 2);
    EXPECT_EQ(roller[1].x, 5);  // turned back
    EXPECT_EQ(roller[1].dx, 1);

    updatePlayer();  // no arrow under him now: the marker is back
    ASSERT_EQ(colMap[3][4], build::playerMarker);
    p.lives = 2;
    putMoving(2, 4, 2, 0, 0);
    updateRoller(2);
    EXPECT_EQ(p.lives, 1);
}

// A roller that hits Gloz when no life is left stays on his cell in x and y while
// still drawn at its last cell; its next turn goes on from his cell.
TEST_F(RollersTest, AfterGameOverTheRollerMovesOnThroughHisCell) {
    start({"█████████", "█¥      █", "█       █", "█   ☺   █", "█████████"});
    p.lives = 0;
    updatePlayer();
    putMoving(0, 3, 3, 1, 0);
    updateRoller(0);
    ASSERT_EQ(p.dead, 1);
    EXPECT_EQ(roller[0].x, 4);
    EXPECT_EQ(roller[0].oldX, 3);
    EXPECT_EQ(colMap[3][3], tileRoller);
    EXPECT_EQ(shown(3, 3), tileRoller);
    EXPECT_EQ(colMap[3][4], tileEmpty);  // erased
    EXPECT_EQ(shown(4, 3), tileEmpty);

    const int32_t t0 = sim::now();
    updateRoller(0);
    EXPECT_EQ(roller[0].x, 5);
    EXPECT_EQ(colMap[3][5], tileRoller);
    EXPECT_EQ(colMap[3][3], tileEmpty);
    EXPECT_EQ(shown(3, 3), tileEmpty);
    EXPECT_EQ(shown(5, 3), tileRoller);
    // Rolling back over his cell finds nobody.
    for (int i = 0; i < 6; ++i) updateRoller(0);
    EXPECT_EQ(sim::now(), t0);
    EXPECT_EQ(rollerMarks(), 1);
}

// A shaft under the one maker leads through Gloz's cell; he stands on a rope.
const std::initializer_list<std::string> shaft = {
    "█████", "██¥██", "██ ██", "██☺██", "██~██", "█   █", "█████",
};

// The first roller out (roller 4, wait 1: its first move is in frame 4) falls to
// (2,2); its next turn, in frame 7, finds Gloz right below it.
TEST_F(RollersTest, ARollerFallingOntoGlozCostsALifeInPlay) {
    support::writeLevel("s.glz", shaft);
    support::play("end 7\n", "s.glz");
    EXPECT_EQ(p.lives, 4);
    EXPECT_EQ(roller[4].y, 2);
    EXPECT_EQ(shown(2, 2), tileRoller);

    support::play("end 8\n", "s.glz");
    EXPECT_EQ(p.lives, 3);
    EXPECT_EQ(support::screenRow(build::statusRow),
              std::string(build::palmtop ? 12 : 13, ' ') + build::bannerLine);
    // Frame 7 began at tick 7 and paused 2500 ms: 45.5 ticks more.
    EXPECT_EQ(sim::now(), 52);
    EXPECT_EQ(shown(2, 2), tileEmpty);
    EXPECT_EQ(shown(2, 3), tilePlayer);
}

// K held from the start ends the game in frame 4; the rollers then come out,
// fall through the cell where Gloz stood and never find him: no pause clears
// the Left key's hold count again.
TEST_F(RollersTest, RollersGoOnAfterGameOverAndNeverFindHim) {
    support::writeLevel("s.glz", shaft);
    support::play("0 K down\n200 K up\n230 Left down\nend 330\n", "s.glz");
    EXPECT_EQ(p.dead, 1);
    EXPECT_EQ(support::screenRow(build::statusRow), std::string(15, ' ') + "GAME OVER");
    EXPECT_EQ(keyCount[scanLeft], 100);  // frames 230 to 329, none of them a hit
    int below = 0;
    for (int i = 0; i < 9; ++i) below += roller[i].y >= 4;
    EXPECT_GT(below, 0);
    EXPECT_NE(colMap[3][2], build::playerMarker);
}

TEST_F(RollersTest, OutOfRangeIndexAndNoMakerAreHarmless) {
    start({"█████", "█¥☺█", "█████"}, false);
    const Roller before = roller[9];
    updateRoller(9);
    resetRoller(9);
    updateRoller(-1);
    resetRoller(-1);
    EXPECT_EQ(std::memcmp(&before, &roller[9], sizeof before), 0);
    numMakers = 0;  // parseLevel never lets this happen; placement stays defined
    initRollers();
    EXPECT_EQ(roller[0].x, makerX[0]);
    EXPECT_EQ(roller[0].y, makerY[0]);
}
