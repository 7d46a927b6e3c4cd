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
        while (next < presses.size() && presses[next].first == ms)
            linger.press(presses[next++].second, ms * 1000);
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
    // A tap cannot be told from the start of a hold: it lasts the tap linger.
    {"tap", {{0, right}}, {{200, right}}},
    // A hold at 30 a second after half a second: the first make ends as a tap,
    // the first repeat lingers as one, then two periods after each repeat.
    {"held, fast repeats",
     {{0, right}, {500, right}, {533, right}, {566, right}},
     {{200, right}, {632, right}}},
    // Ten repeats a second: two periods would be 200 ms, the ceiling is 90.
    {"held, slow repeats", {{0, right}, {400, right}, {500, right}}, {{200, right}, {590, right}}},
    // Forty a second: two periods would be 50 ms, the floor is 60.
    {"held, very fast repeats",
     {{0, right}, {300, right}, {325, right}},
     {{200, right}, {385, right}}},
    // A second tap inside the first linger counts as a repeat.
    {"two quick taps", {{0, right}, {150, right}}, {{240, right}}},
    // A press after the break is a fresh tap.
    {"tap again after the break", {{0, right}, {700, right}}, {{200, right}, {900, right}}},
    // The keyboard repeats only the last key: Right's repeats stop when Space
    // goes down, so Right is carried a moment past Space's make, then ends.
    {"second key while one repeats",
     {{0, right}, {500, right}, {530, right}, {560, right}, {600, space}},
     {{200, right}, {680, right}, {800, space}}},
    // A key typed once is not carried: Right then Space is a step, not a jump.
    {"second key after a tap", {{0, right}, {100, space}}, {{200, right}, {300, space}}},
};

TEST(KeyLingerTerm, InfersBreaks) {
    for (const auto& c : cases) EXPECT_EQ(breaksOf(c.presses), c.breaks) << c.name;
}

TEST(KeyLingerTerm, DeadlineIsTheNextBreak) {
    term::KeyLinger linger;
    EXPECT_EQ(linger.deadline(), INT64_MAX);
    linger.press(right, 0);
    linger.press(space, 100'000);
    EXPECT_EQ(linger.deadline(), 200'000);
    EXPECT_TRUE(linger.isDown(right));
    EXPECT_EQ(linger.expire(199'999), 0);
    EXPECT_EQ(linger.expire(200'000), right);
    EXPECT_FALSE(linger.isDown(right));
    EXPECT_EQ(linger.deadline(), 300'000);
    linger.forget(space);
    EXPECT_FALSE(linger.isDown(space));
    EXPECT_EQ(linger.deadline(), INT64_MAX);
    linger.press(space, 400'000);
    linger.clear();
    EXPECT_EQ(linger.deadline(), INT64_MAX);
    EXPECT_EQ(linger.expire(5'000'000), 0);
}

}  // namespace
