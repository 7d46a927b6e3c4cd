// Real keyboards modelled in tmux, which reports no key releases: taps, Space with a
// direction, and held keys auto-repeating after their delay, sent by send-keys on
// a schedule while a second client watches where Gloz is on the pane.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "termFixtures_term.h"
#include "tests/support/tmuxPane.h"

namespace {

using namespace termtest;
using Clock = std::chrono::steady_clock;

// A tmux control-mode client: commands in, their replies out, without a process
// per command, so that keys leave on time.
class ControlClient {
public:
    ControlClient(const std::string& tmux, const std::string& session) {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            // exec, so that the process we end later is the client itself: a
            // client left behind keeps its server alive for good.
            execl("/bin/sh", "sh", "-c",
                  ("exec " + tmux + " -C attach -t " + session + " 2>/dev/null").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~ControlClient() {
        // The end of its input detaches a control client; a signal only if it lingers.
        if (to_ >= 0) close(to_);
        if (pid_ > 0) {
            bool gone = false;
            for (int i = 0; i < 100 && !gone; ++i) {
                gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
                if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!gone) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (from_ >= 0) close(from_);
    }
    // Sends a command and returns the body of its reply.
    std::string command(const std::string& cmd) {
        std::string line = cmd + "\n";
        if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
        std::string body;
        bool inReply = false;
        for (;;) {
            std::string l;
            if (!readLine(l)) return body;
            if (l.rfind("%begin", 0) == 0) {
                inReply = true;
                body.clear();
            } else if (l.rfind("%end", 0) == 0 || l.rfind("%error", 0) == 0) {
                if (inReply) return body;
            } else if (inReply) {
                body += l + "\n";
            }
        }
    }

private:
    bool readLine(std::string& l) {
        for (;;) {
            size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                l = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return true;
            }
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0) return false;
            char b[4096];
            ssize_t n = read(from_, b, sizeof b);
            if (n <= 0) return false;
            buf_.append(b, static_cast<size_t>(n));
        }
    }
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string buf_;
};

// Where Gloz is at a moment, in ms from the first key.
struct Sample {
    double ms;
    int x;
    int y;
};

// One key event on the schedule: the keys of one send-keys, ms after the first.
struct Send {
    double ms;
    std::string keys;
};

// A keyboard held down: the first make, then repeats after delayMs at rate a
// second, until holdMs after the first make.
std::vector<Send> heldKey(const std::string& key, double delayMs, double rate, double holdMs) {
    std::vector<Send> s{{0, key}};
    for (double t = delayMs; t <= holdMs; t += 1000.0 / rate) s.push_back({t, key});
    return s;
}

// What a schedule did to Gloz.
struct Outcome {
    int cells = 0;             // columns from the start to where he ends
    int jumps = 0;             // take-offs from the floor
    double longestStopMs = 0;  // longest time without a step while repeats came
    double stopAfterMs = -1;   // from the last key sent to his last step
    std::vector<Sample> samples;
};

constexpr int floorRow = 18;
constexpr int startX = 4;

// Gloz's cell on a captured pane, or (-1, -1).
std::pair<int, int> glozOn(const std::string& pane) {
    int y = 0;
    size_t pos = 0;
    while (pos < pane.size()) {
        size_t nl = pane.find('\n', pos);
        if (nl == std::string::npos) nl = pane.size();
        std::string row = pane.substr(pos, nl - pos);
        int x = 0;
        for (size_t i = 0; i < row.size();) {
            if (row.compare(i, 3, "☻") == 0) return {x, y};
            unsigned char c = static_cast<unsigned char>(row[i]);
            i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ++x;
        }
        ++y;
        pos = nl + 1;
    }
    return {-1, -1};
}

// Plays a schedule against the game in a fresh pane, watching Gloz until he has
// been still for a second after the last key.
Outcome play(const std::vector<Send>& schedule) {
    Outcome o;
    TempDir dir;
    writeLevel(dir.path / "quiet.glz", quietLevel());
    static int counter = 0;
    const std::string name =
        "gloz-keys-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const std::string tmux = "tmux -L " + name + " -f /dev/null";
    run(tmux + " new-session -d -s " + name + " -x 40 -y 25 " +
        quote("cd " + quote(dir.path.string()) + " && exec " + quote(GLOZ_GAME_PC) + " quiet.glz"));
    {
        ControlClient keys(tmux, name);
        ControlClient watch(tmux, name);
        const std::string capture = "capture-pane -p -t " + name;
        const bool ready = waitFor(
            [&] { return glozOn(watch.command(capture)) == std::make_pair(startX, floorRow); });
        if (ready) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(300));  // past the probe and the first frames
            const auto t0 = Clock::now();
            auto msSince = [&] {
                return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            };
            std::atomic<bool> sending{true};
            std::thread sender([&] {
                for (const Send& s : schedule) {
                    std::this_thread::sleep_until(
                        t0 + std::chrono::microseconds(static_cast<int64_t>(s.ms * 1000)));
                    keys.command("send-keys -t " + name + " " + s.keys);
                }
                sending = false;
            });
            const double lastKey = schedule.back().ms;
            double stillSince = 0;
            std::pair<int, int> last{startX, floorRow};
            while (sending || msSince() - stillSince < 1000) {
                auto at = glozOn(watch.command(capture));
                const double now = msSince();
                if (at.first >= 0) {
                    if (at != last) stillSince = now;
                    last = at;
                    o.samples.push_back({now, at.first, at.second});
                }
                if (now > lastKey + 6000) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            sender.join();
        }
    }
    run(tmux + " kill-server 2>/dev/null");
    if (o.samples.empty()) return o;

    o.cells = o.samples.back().x - startX;
    const double lastKey = schedule.back().ms;
    const double firstRepeat = schedule.size() > 1 ? schedule[1].ms : lastKey;
    double lastStep = -1;
    for (size_t i = 1; i < o.samples.size(); ++i) {
        const Sample& a = o.samples[i - 1];
        const Sample& b = o.samples[i];
        if (a.y == floorRow && b.y < floorRow) ++o.jumps;
        if (a.x != b.x || a.y != b.y) lastStep = b.ms;
    }
    o.stopAfterMs = lastStep < 0 ? -1 : lastStep - lastKey;
    // Steps while the repeats came, from one frame after the first repeat.
    double prevStep = -1;
    for (size_t i = 1; i < o.samples.size(); ++i) {
        const Sample& b = o.samples[i];
        if (b.ms < firstRepeat + 60 || b.ms > lastKey) continue;
        if (b.x != o.samples[i - 1].x || prevStep < 0) {
            if (prevStep >= 0) o.longestStopMs = std::max(o.longestStopMs, b.ms - prevStep);
            prevStep = b.ms;
        }
    }
    return o;
}

std::string describe(const Outcome& o) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "cells %d, jumps %d, longest stop while repeating %.0f ms, last step %.0f ms "
                  "after the last key",
                  o.cells, o.jumps, o.longestStopMs, o.stopAfterMs);
    return line;
}

// Each send-keys of Right is one cell, also when they come quickly one after
// another: taps right at the end of a tap's linger once ran into a hold.
TEST(TmuxKeyboard, TapsMoveOneCellEach) {
    NEED_TMUX();
    const struct {
        const char* name;
        std::vector<Send> schedule;
        int cells;
    } cases[] = {
        {"one tap", {{0, "Right"}}, 1},
        {"three taps 150 ms apart", {{0, "Right"}, {150, "Right"}, {300, "Right"}}, 3},
        {"three taps 200 ms apart", {{0, "Right"}, {200, "Right"}, {400, "Right"}}, 3},
        {"four taps 250 ms apart",
         {{0, "Right"}, {250, "Right"}, {500, "Right"}, {750, "Right"}},
         4},
    };
    for (const auto& c : cases) {
        Outcome o = play(c.schedule);
        ASSERT_FALSE(o.samples.empty()) << "the game did not start";
        std::printf("%s: %s\n", c.name, describe(o).c_str());
        EXPECT_EQ(o.cells, c.cells) << c.name << ": " << describe(o);
        EXPECT_EQ(o.jumps, 0) << c.name;
    }
}

// Space with Right, in one write either way round or with Right a little after
// Space: one jump to the right, and no second one.
TEST(TmuxKeyboard, SpaceWithRightJumpsOnce) {
    NEED_TMUX();
    const struct {
        const char* name;
        std::vector<Send> schedule;
    } cases[] = {
        {"Space Right in one write", {{0, "Space Right"}}},
        {"Right Space in one write", {{0, "Right Space"}}},
        {"Space, Right 50 ms later", {{0, "Space"}, {50, "Right"}}},
        {"Space, Right 100 ms later", {{0, "Space"}, {100, "Right"}}},
    };
    for (const auto& c : cases) {
        Outcome o = play(c.schedule);
        ASSERT_FALSE(o.samples.empty()) << c.name << ": the game did not start";
        std::printf("%s: %s\n", c.name, describe(o).c_str());
        EXPECT_EQ(o.jumps, 1) << c.name << ": " << describe(o);
        EXPECT_GT(o.cells, 0) << c.name << ": to the right";
        EXPECT_EQ(o.samples.back().y, floorRow) << c.name << ": and back on the floor";
    }
}

// Right held for 2 s, auto-repeating after the keyboard's delay: from the first
// repeat he walks in every frame, and he stops soon after the last repeat. The
// bound of 150 ms is the one players were promised; the capture's own latency
// (one sample, a few ms) comes on top.
struct HeldCase {
    double delayMs;
    double rate;
    double holdMs;
};

class HeldKey : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldKey, WalksUntilTheRepeatsStop) {
    NEED_TMUX();
    const HeldCase& c = GetParam();
    Outcome o = play(heldKey("Right", c.delayMs, c.rate, c.holdMs));
    ASSERT_FALSE(o.samples.empty()) << "the game did not start";
    std::printf("held %.0f ms, delay %.0f ms, %.0f a second: %s\n", c.holdMs, c.delayMs, c.rate,
                describe(o).c_str());
    const std::string what = "delay " + std::to_string(static_cast<int>(c.delayMs)) + " ms, " +
                             std::to_string(static_cast<int>(c.rate)) + "/s: " + describe(o);
    // About 18.2 frames a second from the first repeat to the end, and the
    // first step; a frame either way for the schedule's own timing.
    const int frames = static_cast<int>((c.holdMs - c.delayMs) * 1193182 / 65536 / 1000);
    EXPECT_GE(o.cells, frames - 1) << what;
    EXPECT_LE(o.cells, frames + 4) << what;
    EXPECT_EQ(o.jumps, 0) << what;
    // A frame is 55 ms; two frames without a step is a stop.
    EXPECT_LT(o.longestStopMs, 115) << what;
    EXPECT_GE(o.stopAfterMs, 0) << what;
    EXPECT_LE(o.stopAfterMs, 165) << what;
}

INSTANTIATE_TEST_SUITE_P(TmuxKeyboard, HeldKey,
                         ::testing::Values(HeldCase{500, 30, 2000}, HeldCase{250, 25, 1500},
                                           HeldCase{250, 40, 1500}, HeldCase{500, 25, 1500},
                                           HeldCase{500, 40, 1500}, HeldCase{660, 25, 1500},
                                           HeldCase{660, 40, 1500}),
                         [](const auto& info) {
                             // Delay500Rate30For2000: the repeat delay in ms, the
                             // repeats a second and the hold in ms.
                             const HeldCase& c = info.param;
                             return "Delay" + std::to_string(static_cast<int>(c.delayMs)) + "Rate" +
                                    std::to_string(static_cast<int>(c.rate)) + "For" +
                                    std::to_string(static_cast<int>(c.holdMs));
                         });

}  // namespace
