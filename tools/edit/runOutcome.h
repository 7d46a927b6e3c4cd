// How a test run ended, told from what the game showed: the keys it recorded,
// played again by the demo runner and stopped at chosen ticks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace edit {

// What the demo runner printed: the lines the game left for the shell, the
// screen, and its exit code if it ended.
struct RunnerScreen {
    std::string printed;
    std::vector<std::string> rows;
    bool exited = false;
    int exitCode = 0;
};
RunnerScreen parseRunnerOutput(const std::string& out);

struct RunOutcome {
    enum Kind { won, lost, ended } kind = ended;
    int frames = 0;      // won: frames played up to the exit
    std::string reason;  // lost: the game's own words
};

// The runner's output for the recorded keys stopped at endTick, in a pause too
// (gloz4-pc-demo --end-in-pauses).
using Replay = std::function<std::string(int32_t endTick)>;

// Won: the game went on to the next level, which a folder of one level lacks.
// Lost: the game ended with its own message ("Not enough makers!"), or it showed
// "GAME OVER", and the message that took the last life is the reason. Anything
// else was ended by Esc.
RunOutcome judgeRun(const std::string& keys, const Replay& replay);

// "won in N frames", "lost: reason", "ended by Esc".
std::string describe(const RunOutcome& o);

}  // namespace edit
