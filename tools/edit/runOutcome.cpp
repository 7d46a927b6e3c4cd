// Telling a test run's end from replays of its keys.
#include "tools/edit/runOutcome.h"

#include <cstdlib>
#include <sstream>

#include "platform/keyScript.h"

namespace edit {

namespace {

constexpr int statusRow = 20;         // 0-based: the pc build's status line
constexpr int32_t noEndLine = 65536;  // the runner's own stop without one
constexpr const char* winLine = "Can't load: [NOT_FOUND]\n";

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

int32_t recordedEnd(const std::string& keys) {
    KeyScript script;
    std::string error;
    parseKeyScript(keys, script, error);
    return script.endTick >= 0 ? script.endTick : noEndLine;
}

bool isWin(const RunnerScreen& s) {
    return s.exited && s.exitCode == 1 && s.printed.rfind(winLine, 0) == 0;
}

std::string statusOf(const RunnerScreen& s) {
    return s.rows.size() > statusRow ? trimmed(s.rows[statusRow]) : "";
}

// The least tick in [lo, hi] where holds(), which is false before it and true
// from it on; hi + 1 when it never holds.
int32_t firstTick(int32_t lo, int32_t hi, const std::function<bool(int32_t)>& holds) {
    int32_t a = lo;
    int32_t b = hi + 1;
    while (a < b) {
        const int32_t m = a + (b - a) / 2;
        if (holds(m))
            b = m;
        else
            a = m + 1;
    }
    return a;
}

}  // namespace

RunnerScreen parseRunnerOutput(const std::string& out) {
    RunnerScreen s;
    const size_t at = out.rfind("screen ", 0) == 0 ? 0 : out.find("\nscreen ");
    if (at == std::string::npos) {
        s.printed = out;
        return s;
    }
    s.printed = out.substr(0, at == 0 ? 0 : at + 1);
    std::istringstream in(out.substr(at == 0 ? 0 : at + 1));
    std::string line;
    std::getline(in, line);
    for (int y = 0; y < 25 && std::getline(in, line); ++y) s.rows.push_back(line);
    while (std::getline(in, line)) {
        if (line.rfind("exit ", 0) == 0) {
            s.exited = true;
            s.exitCode = std::atoi(line.c_str() + 5);
        }
    }
    return s;
}

RunOutcome judgeRun(const std::string& keys, const Replay& replay) {
    auto at = [&](int32_t tick) { return parseRunnerOutput(replay(tick)); };
    const int32_t end = recordedEnd(keys);
    const RunnerScreen whole = at(end);
    RunOutcome o;
    if (isWin(whole)) {
        o.kind = RunOutcome::won;
        // The end line stops before the frame at its tick, and a frame takes a
        // tick at the game's own pace: the least end that wins counts the frames.
        o.frames = firstTick(0, end, [&](int32_t t) { return isWin(at(t)); });
        return o;
    }
    if (whole.exited && whole.exitCode != 0) {
        o.kind = RunOutcome::lost;
        o.reason = trimmed(whole.printed.substr(0, whole.printed.find('\n')));
        for (size_t y = 0; o.reason.empty() && y < whole.rows.size(); ++y)
            o.reason = trimmed(whole.rows[y]);
        return o;
    }
    // The last screen of play, before the end the keys asked for.
    const int32_t exitAt = firstTick(0, end, [&](int32_t t) { return at(t).exited; });
    if (exitAt == 0) return o;
    if (statusOf(at(exitAt - 1)) != "GAME OVER") return o;
    const int32_t overAt =
        firstTick(0, exitAt - 1, [&](int32_t t) { return statusOf(at(t)) == "GAME OVER"; });
    o.kind = RunOutcome::lost;
    o.reason = overAt > 0 ? statusOf(at(overAt - 1)) : "";
    if (o.reason.empty()) o.reason = "GAME OVER";
    return o;
}

std::string describe(const RunOutcome& o) {
    switch (o.kind) {
    case RunOutcome::won:
        return "won in " + std::to_string(o.frames) + (o.frames == 1 ? " frame" : " frames");
    case RunOutcome::lost: return "lost: " + o.reason;
    case RunOutcome::ended: break;
    }
    return "ended by Esc";
}

}  // namespace edit
