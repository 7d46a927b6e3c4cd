// Figures of the window in play: the processor used while Gloz stands still at
// "Normal" speed, and the time from a key going down to the presented frame
// that shows his step. Printed for the record; only the processor use has a
// bound, and a loose one, since a loaded machine must not fail it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/sdl/session.h"

namespace {

using xs::Present;

// Time of a process on a processor, in seconds: from the scheduler's
// nanoseconds where the kernel keeps them, else from user and system ticks.
double cpuSeconds(pid_t pid) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (sched >> ns) return static_cast<double>(ns) / 1e9;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class WindowMeasure : public xs::WindowTest {
protected:
    void SetUp() override {
        xs::WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        startInRoom();
        if (HasFatalFailure()) return;
        xs::focus(*server, window);
    }
};

TEST_F(WindowMeasure, IdleProcessorUseAtNormalSpeed) {
    xs::sleepMs(1000);
    const double before = cpuSeconds(game->pid());
    const int64_t t0 = xs::monotonicUs();
    xs::sleepMs(10000);
    const double used = cpuSeconds(game->pid()) - before;
    const double seconds = static_cast<double>(xs::monotonicUs() - t0) / 1e6;
    const double percent = 100.0 * used / seconds;
    std::printf("idle in play, Normal speed: %.2f %% of a core (%.3f s of processor over %.1f s)\n",
                percent, used, seconds);
    RecordProperty("idle_cpu_percent", std::to_string(percent));
    ASSERT_GE(before, 0.0);
    EXPECT_LT(percent, 5.0) << "the waiting game spins";
}

TEST_F(WindowMeasure, KeyDownToThePresentedStep) {
    std::vector<double> fromKey;      // xdotool started to the present
    std::vector<double> fromMachine;  // the make reached the game to the present
    int x = 1;
    for (int i = 0; i < 24; ++i) {
        const bool right = i % 2 == 0;
        const int want = x + (right ? 1 : -1);
        const size_t bytesBefore = game->trace().bytes.size();
        const int64_t t0 = xs::monotonicUs();
        server->xdotool(right ? "keydown Right" : "keydown Left");
        Present p;
        ASSERT_TRUE(
            game->waitPresent([&](const Present& q) { return xs::find(q, "☻").first == want; }, &p))
            << "tap " << i;
        // The first present that shows the step.
        const xs::Trace t = game->trace();
        for (const Present& q : t.presents)
            if (q.us >= t0 && xs::find(q, "☻").first == want) {
                p = q;
                break;
            }
        fromKey.push_back(static_cast<double>(p.us - t0) / 1000.0);
        for (size_t b = bytesBefore; b < t.bytes.size(); ++b)
            if (t.bytes[b].second == (right ? 0x4D : 0x4B)) {
                fromMachine.push_back(static_cast<double>(p.us - t.bytes[b].first) / 1000.0);
                break;
            }
        server->xdotool(right ? "keyup Right" : "keyup Left");
        x = want;
        // Taps at changing phases of the frame clock.
        xs::sleepMs(250 + (i * 37) % 60);
    }
    auto report = [](const char* what, std::vector<double> v) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        std::printf("%s, %zu taps: min %.1f ms, median %.1f ms, 90th %.1f ms, max %.1f ms\n", what,
                    v.size(), v.front(), v[v.size() / 2], v[v.size() * 9 / 10], v.back());
    };
    report("key down (xdotool started) to the presented step", fromKey);
    report("make delivered to the game to the presented step", fromMachine);
    EXPECT_EQ(fromKey.size(), 24u);
}

}  // namespace
