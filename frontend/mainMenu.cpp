// The main menu: the options with their values, one key per change, Space or
// Enter to play and Esc to leave. It reads its keys with the blocking key read,
// so the keyboard handler must be unhooked while it runs.
#include "build.h"
#include "console/console.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/platform.h"

namespace {

constexpr char speedNames[3][21] = {"All out!", "Normal", "Slow"};
constexpr char videoModeNames[2][21] = {"Mono", "Color"};

constexpr int16_t titleTopRow = 5;
constexpr int16_t levelRow = 12;
constexpr int16_t speedRow = 13;
constexpr int16_t videoModeRow = 14;
constexpr int16_t keyRepeatRow = 15;
constexpr int16_t defaultsRow = 17;
constexpr int16_t playRow = 20;
constexpr int16_t exitRow = 21;
constexpr int16_t versionRow = 24;

// The title box is drawn in the video mode of before the options are loaded.
uint8_t titleAttr() { return useColor ? build::menuTitleAttrColor : build::menuTitleAttrMono; }

void drawOptionLines() {
    mainMenuShowLevel();
    mainMenuShowSpeed();
    mainMenuShowVideoMode();
    mainMenuKeyRepeatDelay();
}

}  // namespace

// mainMenuShowLevel
// The level line: the level brought into the list, its name without extension.
void mainMenuShowLevel() {
    if (level < 1) level = 1;
    // As large as levelName: the longest name the level list gives.
    char name[levelNameSize];
    if (!getNextLevelName(level, name)) {
        level = 1;
        if (!getNextLevelName(level, name)) {
            constexpr char none[] = "No Levels Found!";
            static_assert(sizeof none <= sizeof name);
            for (size_t i = 0; i < sizeof none; ++i) name[i] = none[i];
        }
    }
    for (char* c = name; *c; ++c) {
        if (*c == '.') {
            *c = '\0';
            break;
        }
    }
    if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    printfChoice(levelRow, "L - Level: %s", name);
}

// mainMenuShowSpeed
// The speed line; a speed past either end comes round to the other.
void mainMenuShowSpeed() {
    if (gameSpeed < -1)
        gameSpeed = 1;
    else if (gameSpeed > 1)
        gameSpeed = -1;
    printfChoice(speedRow, "S - Speed: %s", speedNames[gameSpeed + 1]);
}

// mainMenuShowVideoMode
// The video mode line.
void mainMenuShowVideoMode() {
    printfChoice(videoModeRow, "V - Video Mode: %s", videoModeNames[useColor ? 1 : 0]);
}

// mainMenuKeyRepeatDelay
// The key repeat delay line; a delay past either end of 1 to 100 comes round.
void mainMenuKeyRepeatDelay() {
    if (keyRepeatDelay > 100)
        keyRepeatDelay = 1;
    else if (keyRepeatDelay == 0)
        keyRepeatDelay = 100;
    printfChoice(keyRepeatRow, "K - KeyRepeat Delay: %d", keyRepeatDelay);
}

// mainMenu
// The menu before a game: returns to play with the options saved and level one
// below the chosen level; Esc saves and ends the program.
void mainMenu() {
    platform::textattr(7);
    platform::clrscr();
    platform::textattr(titleAttr());
    printfy(titleTopRow, "           ");
    printfy(titleTopRow + 1, "  GLOZ IV  ");
    printfy(titleTopRow + 2, "           ");
    platform::textattr(build::menuDefaultsAttr);
    printfChoice(defaultsRow, "D - Default Settings");
    platform::textattr(build::menuPlayAttr);
    printfy(playRow, "Press SPACE to play!");
    platform::textattr(build::menuExitAttr);
    printfy(exitRow, "Press ESC to exit.");
    platform::textattr(build::bannerAttr);
    printfy(versionRow, "%s", build::bannerLine);

    loadOptions();
    drawOptionLines();

    // A key without a character comes as 0, then as its scan code, which the
    // table below takes like a character: Left acts as "K", Delete as "S".
    for (;;) {
        switch (platform::getch()) {
        case 13:
        case 32:
            saveOptions();
            --level;
            return;
        case 27:
            saveOptions();
            cleanUp();
            platform::exitProgram(0);
        case 'D':
        case 'd':
            defaultOptions();
            drawOptionLines();
            break;
        case 'L':
            --level;
            mainMenuShowLevel();
            break;
        case 'l':
            ++level;
            mainMenuShowLevel();
            break;
        case 'S':
            --gameSpeed;
            mainMenuShowSpeed();
            break;
        case 's':
            ++gameSpeed;
            mainMenuShowSpeed();
            break;
        case 'V':
        case 'v':
            useColor = useColor ? 0 : 1;
            mainMenuShowVideoMode();
            break;
        case 'K':
            --keyRepeatDelay;
            mainMenuKeyRepeatDelay();
            break;
        case 'k':
            ++keyRepeatDelay;
            mainMenuKeyRepeatDelay();
            break;
        default: break;
        }
    }
}
