// Where the editor's levels live on a desktop, in the terminal and in a
// window alike: files saved in place (and kept beside the level at any other
// way out), the test run played by the game as a program, the solver beside it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/state.h"
#include "platform/keyScript.h"
#include "platform/platform.h"
#include "platform/posix/endingSignal.h"
#include "tools/edit/editLevel.h"
#include "tools/edit/editorMachine.h"
#include "tools/edit/levelFile.h"
#include "tools/edit/programs.h"
#include "tools/edit/runOutcome.h"

namespace edit::machine {

namespace {

namespace fs = std::filesystem;
using editor::noteAttr;
using editor::problemAttr;
using editor::say;

constexpr int solveSeconds = 30;

std::string readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The level's name for the game: its file name, or a stand-in that fits.
std::string runName() {
    std::string name = fs::path(editor::path()).filename().string();
    if (name.empty() || name.size() + 1 > static_cast<size_t>(levelNameSize) - 8)
        name = "level.glz";
    return name;
}

// A copy of the level in a folder of its own, with the author's options.
bool stageCopy(const std::string& dir, const std::string& name) {
    std::string error;
    if (!edit::saveFile(dir + "/" + name, editor::currentBytes(), error)) {
        say("Cannot make a copy to play: " + error, problemAttr);
        return false;
    }
    std::error_code ec;
    if (fs::is_regular_file("gloz.cfg", ec)) fs::copy_file("gloz.cfg", dir + "/gloz.cfg", ec);
    return true;
}

// Keeps a key script as the level's proof, in proofs/ beside the level.
void keepProof(const std::string& lead, const std::string& script) {
    const fs::path level(editor::path());
    const fs::path proofs =
        (level.has_parent_path() ? level.parent_path() : fs::path(".")) / "proofs";
    const std::string file = (proofs / (level.stem().string() + ".keys")).string();
    std::error_code ec;
    const std::string question = fs::exists(file, ec) ? " Replace " + file + " with these keys?"
                                                      : " Keep the keys as " + file + "?";
    if (!editor::ask(lead + question)) {
        say(lead);
        return;
    }
    fs::create_directory(proofs, ec);
    std::string error;
    if (edit::saveFile(file, script, error))
        say("Kept " + file + ".");
    else
        say("Not kept: " + error, problemAttr);
}

// How a run of keys ended, from the demo runner's replays of them: in a folder
// without a level list the exit asks for a next level that is not there.
edit::RunOutcome judgeKeys(const std::string& dir, const std::string& name,
                           const std::string& keys) {
    const std::string runner = edit::programBeside("gloz4-pc-demo");
    const std::string cut = dir + "/cut.keys";
    return edit::judgeRun(keys, [&](int32_t endTick) {
        std::string error;
        if (!edit::saveFile(cut, ::scriptEndingAt(keys, endTick), error)) return std::string();
        return edit::runProgram(runner, {"--end-in-pauses", name, "cut.keys"}, dir, {}, true, 0)
            .output;
    });
}

// At any other way out (Ctrl-C, a terminal gone too small, a window closed, a
// signal) edits not saved go to a file beside the level instead of being lost.
// Runs after the terminal is given back, so that its line is seen; where the
// editor never started or nothing was edited, nothing is held and nothing is
// written.
void keepUnsavedAtExit() {
    if (!editor::quitChosen()) edit::rescueNow();
}

void keepUnsavedOnSignal(int) { edit::rescueNow(); }

}  // namespace

const bool onPage = false;

void keepUnsavedFrom(const std::string& path) {
    edit::prepareRescue(path, programName);
    posix::setEndingHook(keepUnsavedOnSignal);
    std::atexit(keepUnsavedAtExit);
}

void changed(const std::string&, const std::string&) {}

bool save(const std::string& path, const std::string& bytes) {
    if (!editor::mayWriteOver()) return false;
    std::string error;
    if (!edit::saveFile(path, bytes, error)) {
        say("Not saved: " + error, problemAttr);
        return false;
    }
    say("Saved " + path + ".");
    return true;
}

// T: the level played by the game (gloz4-pc in this terminal, gloz4-pc-sdl in a
// window of its own while ours is hidden), keys recorded, then back.
void testRun() {
    const std::string dir = edit::makeTempDir();
    if (dir.empty()) {
        say("Cannot make a folder to play in.", problemAttr);
        return;
    }
    const std::string name = runName();
    if (stageCopy(dir, name)) {
        const std::string keys = dir + "/run.keys";
        giveScreenAway(true);
        const edit::RunResult r = edit::runProgram(edit::programBeside(testGame), {name}, dir,
                                                   {"GLOZ_RECORD=" + keys}, false, 0);
        giveScreenAway(false);
        if (!r.started || !r.error.empty()) {
            say(r.error, problemAttr);
        } else {
            std::string script = readWhole(keys);
            const edit::RunOutcome o = judgeKeys(dir, name, script);
            std::string told = "Test run " + edit::describe(o);
            if (told.back() != '!' && told.back() != '.') told += '.';
            if (o.kind == edit::RunOutcome::won) {
                script = "# " + fs::path(editor::path()).stem().string() + ": a test run in " +
                         programName + " that won\n" + script;
                keepProof("A win! " + told, script);
            } else {
                say(told + " No win to keep.",
                    o.kind == edit::RunOutcome::lost ? problemAttr : noteAttr);
            }
        }
    }
    edit::removeTree(dir);
}

// The solver on the level as it stands, for a limited time.
void solve() {
    const std::string dir = edit::makeTempDir();
    if (dir.empty()) {
        say("Cannot make a folder to solve in.", problemAttr);
        return;
    }
    const std::string name = runName();
    if (stageCopy(dir, name)) {
        say("Looking for a win, for up to " + std::to_string(solveSeconds) + " s...");
        editor::draw();
        platform::clockTicks();  // shows the screen
        const edit::RunResult r =
            edit::runProgram(edit::programBeside("gloz4-solve", "tools/solver/gloz4-solve"), {name},
                             dir, {}, true, solveSeconds);
        const size_t endAt = r.output.rfind("\nend ");
        if (!r.started) {
            say(r.error, problemAttr);
        } else if (r.timedOut || r.exitCode != 0 || endAt == std::string::npos) {
            say("No win: not found within the limit.");
        } else {
            const int frames = std::atoi(r.output.c_str() + endAt + 5) - 2;
            keepProof("A win in " + std::to_string(frames) + (frames == 1 ? " frame." : " frames."),
                      r.output);
        }
    }
    edit::removeTree(dir);
}

}  // namespace edit::machine
