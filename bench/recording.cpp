// A recorded game on the sim machine.
#include "bench/recording.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "build.h"
#include "builds/demo/demoRunner.h"
#include "console/console.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace bench {

namespace {

// A level with rollers about and a zapper: a frame changes more than a quiet
// level's would.
const char* const busyLevel = GLOZ_SOURCE_DIR "/levels/zapper.glz";

// Never a scan code the script sends: a key byte that only says "a tick began".
constexpr uint8_t tickMark = 0x00;

std::vector<platform::TextScreen>* recorded = nullptr;
int32_t lastMarkedTick = -1;

// recordKey
// Keeps the screen when the first mark of a new tick arrives, which is when the
// frame before has ended its work; every other byte goes to the game's handler.
void recordKey(uint8_t byte) {
    if (byte != tickMark) {
        keyISR(byte);
        return;
    }
    if (sim::now() == lastMarkedTick) return;  // marks that a pause skipped over
    lastMarkedTick = sim::now();
    recorded->push_back(sim::screen());
}

}  // namespace

// levelFile
// The busy level, or the first shipped level by name should it be gone.
std::string levelFile() {
    namespace fs = std::filesystem;
    if (fs::exists(busyLevel)) return busyLevel;
    std::string first;
    for (const auto& e : fs::directory_iterator(GLOZ_SOURCE_DIR "/levels"))
        if (e.path().extension() == ".glz" && (first.empty() || e.path().string() < first))
            first = e.path().string();
    return first;
}

// playScript
// Up a ladder and along a floor into the rollers, back to the start, jumps, walks
// left and right: held keys as a player holds them, a few lost lives, 420 ticks.
KeyScript playScript() {
    const char* text =
        "5 Right down\n6 Right up\n7 Right down\n8 Right up\n9 Up down\n20 Up up\n"
        "25 Right down\n60 Space down\n62 Space up\n90 Right up\n100 Left down\n130 Left up\n"
        "140 Right down\n150 Space down\n152 Space up\n200 Right up\n210 Left down\n"
        "240 Left up\n300 Right down\n330 Space down\n331 Space up\n360 Right up\nend 420\n";
    KeyScript script;
    std::string error;
    parseKeyScript(text, script, error);
    return script;
}

std::string enterPlayFolder() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gloz-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path from(levelFile());
    fs::copy_file(from, dir / from.filename(), fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    return from.filename().string();
}

// startLevel
// What the program's main does in test mode before its frame loop.
void startLevel(const std::string& level, const KeyScript& script) {
    sim::reset();
    resetGlobals();
    for (const auto& e : script.events) sim::scheduleKey(e.tick, e.byte);
    sim::setEndTick(script.endTick);
    std::strncpy(levelName, level.c_str(), sizeof levelName - 1);
    testLevel = 1;
    platform::textmode(platform::textModeC40);
    platform::setCursorType(platform::cursorHidden);
    startGame();
}

std::vector<platform::TextScreen> recordPlay(const std::string& level, const KeyScript& script) {
    std::vector<platform::TextScreen> screens;
    startLevel(level, script);
    for (int32_t t = 0; t <= script.endTick; ++t) sim::scheduleKey(t, tickMark);
    recorded = &screens;
    lastMarkedTick = -1;
    platform::setKeyHandler(recordKey);
    try {
        gameLoop();
    } catch (const sim::EndReached&) {
    } catch (const sim::ExitEvent&) {
    }
    recorded = nullptr;
    return screens;
}

bool sameAsDemoRunner(const platform::TextScreen& last, const std::string& level,
                      const KeyScript& script) {
    const std::string shown = runDemo(script, level, true).output;
    return shown == "screen 40x25\n" + last.dumpText() + "attrs\n" + last.dumpAttrs();
}

}  // namespace bench
