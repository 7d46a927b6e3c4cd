// gloz4-pc-sdl and gloz4-palm-sdl: a build of the game in a desktop window.
#include "build.h"
#include "game/game.h"
#include "platform/sdl/sdlWindow.h"

int main(int argc, char** argv) {
    sdl::setWindowTitle(build::palmtop ? "Gloz IV palmtop" : "Gloz IV");
    return gameMain(argc, argv);
}
