/*
 * Plays a key script against the game in virtual time and prints the screen it ends on. demoMain
 * reads the options and the script text and has parseKeyScript fill a KeyScript; runDemo resets
 * the machine and the globals, loads the keys and the end tick, then calls gameMain. The simulator
 * can also end the run by an exception, so runDemo catches these before it builds its report from
 * the simulator's screen and output.
 */
#include "builds/demo/demoRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "build.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/cp437.h"
#include "platform/sim/sim.h"

namespace {

// Without an end line a run stops after an hour of game time.
constexpr int32_t defaultEndTick = 65536;

void usage() {
    std::fprintf(stderr,
                 "usage: %s-demo [--attrs] [--end-in-pauses] [LEVEL] SCRIPT\n"
                 "  plays SCRIPT (a file, or - for standard input) in virtual time and\n"
                 "  prints the screen; with LEVEL, that level file in test mode;\n"
                 "  --end-in-pauses: an end tick reached in a pause stops there\n",
                 build::programName);
}

}  // namespace

DemoResult runDemo(const KeyScript& script, const std::string& levelFile, bool withAttrs,
                   bool endInDelays) {
    sim::reset();
    sim::setEndInDelays(endInDelays);
    resetGlobals();
    for (const auto& e : script.events) sim::scheduleKey(e.tick, e.byte);
    for (uint8_t c : script.menuChars) sim::queueMenuChar(c);
    // A negative endTick stands for a script without an end line, as parseTick refuses ticks below
    // 0; an explicit "end 0" is kept.
    sim::setEndTick(script.endTick >= 0 ? script.endTick : defaultEndTick);

    std::vector<const char*> argv{build::programName};
    if (!levelFile.empty()) argv.push_back(levelFile.c_str());

    DemoResult result;
    // EndReached and OutOfKeys leave exited false, so the report then has no exit line. A normal
    // return and an ExitEvent both count as an exit with a code.
    try {
        result.exitCode = gameMain(static_cast<int>(argv.size()), argv.data());
        result.exited = true;
    } catch (const sim::ExitEvent& e) {
        result.exitCode = e.code;
        result.exited = true;
    } catch (const sim::EndReached&) {
    } catch (const sim::OutOfKeys&) {
    }

    const auto& screen = sim::screen();
    std::string& out = result.output;
    out = sim::stdoutText();
    out += "screen " + std::to_string(screen.cols()) + "x25\n";
    out += screen.dumpText();
    if (withAttrs) {
        out += "attrs\n";
        out += screen.dumpAttrs();
    }
    if (result.exited) out += "exit " + std::to_string(result.exitCode) + "\n";
    return result;
}

int demoMain(int argc, char** argv) {
    bool withAttrs = false;
    bool endInDelays = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--attrs") {
            withAttrs = true;
        } else if (a == "--end-in-pauses") {
            endInDelays = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone - has size 1 and misses this branch; it is kept as the script name for
            // standard input.
            std::fprintf(stderr, "unknown option %s\n", platform::cp437Visible(a).c_str());
            usage();
            return 2;
        } else {
            args.push_back(a);
        }
    }
    if (args.empty() || args.size() > 2) {
        usage();
        return 2;
    }
    // Options may stand anywhere, but the script is the last plain argument, so a level file must
    // come before it.
    const std::string scriptPath = args.back();
    const std::string levelFile = args.size() == 2 ? args[0] : "";

    std::stringstream text;
    if (scriptPath == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(scriptPath, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read script %s\n",
                         platform::cp437Visible(scriptPath).c_str());
            return 2;
        }
        text << in.rdbuf();
    }
    KeyScript script;
    std::string error;
    if (!parseKeyScript(text.str(), script, error)) {
        std::fprintf(stderr, "%s: %s\n", platform::cp437Visible(scriptPath).c_str(),
                     platform::cp437Visible(error).c_str());
        return 2;
    }
    DemoResult result = runDemo(script, levelFile, withAttrs, endInDelays);
    // Buffered output may fail only when it is flushed, so both the count written and the flush
    // are checked.
    if (std::fwrite(result.output.data(), 1, result.output.size(), stdout) !=
            result.output.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "cannot write standard output: %s\n", std::strerror(errno));
        return 2;
    }
    // The game's exit code shows only in the report's exit line and does not become the runner's.
    return 0;
}
