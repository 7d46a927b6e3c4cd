// The main menu. Until it is built, a game starts at the first level of the list
// with the stored options.
#include "frontend/frontend.h"
#include "game/state.h"

void saveOptions() {}

void mainMenu() {
    loadOptions();
    level = 0;
}
