// The fallback keyboard: breaks inferred when a key's auto-repeat stops.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/term/keyLinger.h"

namespace {

using Events = std::vector<std::pair<int, uint8_t>>;  // (ms, scan code)

// Plays the typed keys (ms, scan) and steps the clock by 1 ms up to 3 s; gives
// every inferred break as (ms, scan).
Events breaksOf(const Events& presses) {
    term::KeyLinger linger;
    Events breaks;
    size_t next = 0;
    for (int ms = 0; ms <= 3000; ++ms) {
        while (next < presses.size() && presses[next].first == ms) linger.press(presses[next++].second, ms * 1000);
        while (uint8_t k = linger.expire(ms * 1000)) breaks.emplace_back(ms, k);
    }
    return breaks;
}

struct Case {
    const char* name;
    Events presses;
    Events breaks;
};

constexpr uint8_t right = 77;
constexpr uint8_t space = 57;

const Case cases[] = {
    // A tap cannot be told from the start of a hold: it lasts the first linger.
    {"tap", {{0, right}}, {{600, right}}},
    // Fast repeats (30 a second): three periods would be 99 ms, the floor is 150.
    {"held, fast repeats", {{0, right}, {500, right}, {533, right}, {566, right}}, {{716, right}}},
    // Ten repeats a second: three periods after the last.
    {"held, slow repeats", {{0, right}, {400, right}, {500, right}}, {{800, right}}},
    // A second tap well inside the first linger: the ceiling of 600 ms holds.
    {"two taps", {{0, right}, {500, right}}, {{1100, right}}},
    // A press after the break is a fresh first press.
    {"tap again after the break", {{0, right}, {700, right}}, {{600, right}, {1300, right}}},
    // The keyboard repeats only the last key: Right's repeats stop when Space
    // goes down, so Right ends first and Space lingers on its own.
    {"second key while one is held",
     {{0, right}, {500, right}, {550, right}, {600, space}},
     {{700, right}, {1200, space}}},
};

TEST(KeyLingerTerm, InfersBreaks) {
    for (const auto& c : cases) EXPECT_EQ(breaksOf(c.presses), c.breaks) << c.name;
}

TEST(KeyLingerTerm, DeadlineIsTheNextBreak) {
    term::KeyLinger linger;
    EXPECT_EQ(linger.deadline(), INT64_MAX);
    linger.press(right, 0);
    linger.press(space, 100'000);
    EXPECT_EQ(linger.deadline(), 600'000);
    EXPECT_TRUE(linger.isDown(right));
    EXPECT_EQ(linger.expire(600'000), right);
    EXPECT_FALSE(linger.isDown(right));
    EXPECT_EQ(linger.deadline(), 700'000);
    linger.clear();
    EXPECT_EQ(linger.deadline(), INT64_MAX);
    EXPECT_EQ(linger.expire(5'000'000), 0);
}

}  // namespace
