// Program entry, levels and the paced frame loop.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/mapWindow.h"
#include "console/statusPanel.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/platform.h"

namespace {

// The cursor keys whose hold frames the frame loop counts, in counting order.
constexpr uint8_t heldKeys[] = {scanLeft, scanRight, scanUp, scanDown};

[[noreturn]] void badCommandLine() {
    platform::writeStdout("Bad command line!\n");
    platform::exitProgram(1);
}

}  // namespace

// gameMain
// The program: the command line, the screen, then one game after another.
int gameMain(int argc, const char* const* argv) {
    if (argc == 2) {
        // A name that levelName cannot hold is refused like any bad command line.
        if (std::strlen(argv[1]) >= sizeof levelName) badCommandLine();
        std::strcpy(levelName, argv[1]);
        testLevel = 1;
    } else if (argc != 1) {
        badCommandLine();
    }

    platform::textmode(platform::textModeC40);
    platform::setCursorType(platform::cursorHidden);
    if constexpr (build::palmtop) win = MapWindow{0, 13};

    for (;;) {
        startGame();
        gameLoop();
        if (testLevel) break;
    }
    cleanUp();
    return 0;
}

// startGame
// A new game up to its first level: score and lives afresh, the menu (or in test
// mode the stored options), the keyboard hooked, the colour tables, a clear screen.
void startGame() {
    p.score = 0;
    p.lives = 4;
    p.dead = 0;
    level = 0;
    if (testLevel) {
        loadOptions();
    } else {
        removeKeyISR();
        mainMenu();
    }
    installKeyISR();
    if (useColor)
        initColor();
    else
        initMono();
    platform::textattr(7);
    platform::clrscr();
    nextLevel(testLevel);
}

// nextLevel
// Loads the next level (from the list, or the name already in levelName), draws
// it with its panel and banner, and places Gloz and the rollers.
void nextLevel(uint8_t skipName) {
    ++level;
    if (!skipName) getNextLevelName(level, levelName);
    if (!loadLevel(levelName)) {
        cleanUp();
        char message[sizeof levelName + 16];
        std::snprintf(message, sizeof message, "Can't load: %s\n", levelName);
        platform::writeStdout(message);
        platform::exitProgram(1);
    }
    showLevel();
    showInfo();
    platform::textattr(build::bannerAttr);
    showStatus(build::bannerLine);
    parseLevel();
    if constexpr (build::showInfoAfterParse) showInfo();
    initPlayer();
    initRollers();
    currRoller = 0;
}

// playFrame
// One frame's work, the wait aside: Gloz, the palmtop scroll keys, the key flags
// and hold counters, three rollers, Esc and K. Returns 1 when it ends with Esc held.
uint8_t playFrame() {
    updatePlayer();
    if constexpr (build::palmtop) {
        if (keyPressed[scanA] && win.top > 0) scrollUp();
        if (keyPressed[scanZ] && win.bottom < mapHeight - 1) scrollDown();
    }
    std::memset(keyPressed, 0, sizeof keyPressed);
    for (uint8_t k : heldKeys) {
        if (keyState[k] == 1) {
            if (keyCount[k] != 255) ++keyCount[k];
        } else {
            keyCount[k] = 0;
        }
    }
    for (int i = 0; i < 3; ++i) {
        updateRoller(currRoller);
        ++currRoller;
    }
    if (currRoller >= numRollers) currRoller = 0;
    if (keyState[scanEsc]) return 1;
    if (keyState[scanK]) playerHit("You killed Gloz!");
    return 0;
}

// gameLoop
// Frames at the chosen pace until one ends with Esc held.
void gameLoop() {
    for (;;) {
        const int32_t t0 = platform::clockTicks();
        if (playFrame()) return;
        // Sleeps between polls, so that a waiting game uses no processor.
        for (;;) {
            if (platform::clockTicks() > t0 + gameSpeed) break;
            if (platform::clockTicks() < t0) break;
            // Only a damaged options file asks for a wait longer than the menu's
            // speeds: Esc ends it, so that the next frame ends the game.
            if (gameSpeed > 1 && keyState[scanEsc]) break;
            platform::idle();
        }
    }
}

// cleanUp
// Gives the screen, the cursor and the keyboard back to the system.
void cleanUp() {
    platform::setCursorType(platform::cursorNormal);
    platform::textmode(platform::textModeC80);
    removeKeyISR();
}
