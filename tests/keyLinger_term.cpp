// The fallback keyboard: breaks inferred when a key's auto-repeat stops, and a
// second tap kept apart from the first.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/term/keyLinger.h"

namespace {

using Events = std::vector<std::pair<int, uint8_t>>;  // (ms, key byte)

constexpr uint8_t right = 77;
constexpr uint8_t space = 57;
constexpr uint8_t up(uint8_t scan) { return scan | 0x80; }

// Plays the typed keys (ms, scan) and steps the clock by 1 ms up to 3 s; gives
// every make and break the game gets, as (ms, byte).
Events eventsOf(const Events& presses) {
    term::KeyLinger linger;
    Events out;
    size_t next = 0;
    for (int ms = 0; ms <= 3000; ++ms) {
        while (next < presses.size() && presses[next].first == ms) {
            const uint8_t scan = presses[next++].second;
            if (linger.press(scan, ms * 1000)) out.emplace_back(ms, scan);
        }
        while (uint8_t b = linger.expire(ms * 1000)) out.emplace_back(ms, b);
    }
    return out;
}

struct Case {
    const char* name;
    Events presses;
    Events events;
};

const Case cases[] = {
    // A tap cannot be told from the start of a hold: it lasts the tap linger.
    {"tap", {{0, right}}, {{0, right}, {200, up(right)}}},
    // A hold at 30 a second after half a second: the first make ends as a tap,
    // the first repeat lingers as one, then two periods after each repeat.
    {"held, fast repeats",
     {{0, right}, {500, right}, {533, right}, {566, right}},
     {{0, right}, {200, up(right)}, {500, right}, {533, right}, {566, right}, {632, up(right)}}},
    // Twenty a second: two periods would be 100 ms, the ceiling is 90.
    {"held, slow repeats",
     {{0, right}, {400, right}, {450, right}},
     {{0, right}, {200, up(right)}, {400, right}, {450, right}, {540, up(right)}}},
    // Ten a second is slower than keyboards repeat: taps, each kept apart.
    {"ten makes a second",
     {{0, right}, {400, right}, {500, right}},
     {{0, right},
      {200, up(right)},
      {400, right},
      {500, up(right)},
      {560, right},
      {760, up(right)}}},
    // Forty a second: two periods would be 50 ms, the floor is 60.
    {"held, very fast repeats",
     {{0, right}, {300, right}, {325, right}},
     {{0, right}, {200, up(right)}, {300, right}, {325, right}, {385, up(right)}}},
    // A keyboard's first repeat soon after the tap's break: held back a gap, then
    // the repeats carry the hold on.
    {"first repeat just after the break",
     {{0, right}, {250, right}, {283, right}},
     {{0, right}, {200, up(right)}, {260, right}, {283, right}, {349, up(right)}}},
    // A second tap inside the first linger, too slow for a repeat: the first goes
    // up at once, the second comes down a gap later.
    {"two quick taps",
     {{0, right}, {150, right}},
     {{0, right}, {150, up(right)}, {210, right}, {410, up(right)}}},
    // Taps just as each linger ends never run together into a hold.
    {"taps at the linger's end",
     {{0, right}, {200, right}, {400, right}},
     {{0, right},
      {200, up(right)},
      {260, right},
      {400, up(right)},
      {460, right},
      {660, up(right)}}},
    {"tap just after the break",
     {{0, right}, {230, right}},
     {{0, right}, {200, up(right)}, {260, right}, {460, up(right)}}},
    // A press well after the break is a fresh tap.
    {"tap again after the break",
     {{0, right}, {700, right}},
     {{0, right}, {200, up(right)}, {700, right}, {900, up(right)}}},
    // The keyboard repeats only the last key: Right's repeats stop when Space
    // goes down, so Right is carried a moment past Space's make, then ends.
    {"second key while one repeats",
     {{0, right}, {500, right}, {530, right}, {560, right}, {600, space}},
     {{0, right},
      {200, up(right)},
      {500, right},
      {530, right},
      {560, right},
      {600, space},
      {680, up(right)},
      {800, up(space)}}},
    // A key typed once is not carried: Right then Space is a step, not a jump.
    {"second key after a tap",
     {{0, right}, {100, space}},
     {{0, right}, {100, space}, {200, up(right)}, {300, up(space)}}},
};

TEST(KeyLingerTerm, InfersBreaks) {
    for (const auto& c : cases) EXPECT_EQ(eventsOf(c.presses), c.events) << c.name;
}

TEST(KeyLingerTerm, DeadlineIsTheNextBreak) {
    term::KeyLinger linger;
    EXPECT_EQ(linger.deadline(), INT64_MAX);
    linger.press(right, 0);
    linger.press(space, 100'000);
    EXPECT_EQ(linger.deadline(), 200'000);
    EXPECT_TRUE(linger.isDown(right));
    EXPECT_EQ(linger.expire(199'999), 0);
    EXPECT_EQ(linger.expire(200'000), up(right));
    EXPECT_FALSE(linger.isDown(right));
    EXPECT_EQ(linger.deadline(), 300'000);
    // Right typed again just after its break: the make is held back, a deadline too.
    EXPECT_FALSE(linger.press(right, 220'000));
    EXPECT_FALSE(linger.isDown(right));
    EXPECT_EQ(linger.deadline(), 260'000);
    EXPECT_EQ(linger.expire(260'000), right);
    EXPECT_TRUE(linger.isDown(right));
    linger.forget(right);
    linger.forget(space);
    EXPECT_FALSE(linger.isDown(space));
    EXPECT_EQ(linger.deadline(), INT64_MAX);
    linger.press(space, 400'000);
    linger.clear();
    EXPECT_EQ(linger.deadline(), INT64_MAX);
    EXPECT_EQ(linger.expire(5'000'000), 0);
}

}  // namespace
