// The game in a browser page, either build: the program's end, a return from
// the game included, goes through the machine's exit, which the page shows.
#include <emscripten.h>

#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"

// The page calls this when it is hidden or closed while the menu is up, so that
// options changed there are kept as leaving the menu would keep them.
extern "C" EMSCRIPTEN_KEEPALIVE void webKeepOptions() { saveOptions(); }

int main(int argc, char** argv) { platform::exitProgram(gameMain(argc, argv)); }
