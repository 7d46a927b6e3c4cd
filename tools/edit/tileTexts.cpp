// The tiles in play, for the editor's help page and the manual's legend.
#include "tools/edit/tileTexts.h"

#include "game/state.h"

namespace edit {

namespace {

// One row of the table below. The text is a string literal, which lasts as long as the program, so
// the pointer can be handed out without a copy and must not be freed.
struct PlayText {
    uint8_t code;
    const char* text;
};

// Written from the rules in game/player.cpp, game/rollers.cpp and game/levelFiles.cpp.
const PlayText playTexts[] = {
    {tileEmpty, "Air: Gloz falls through it, and so do rollers."},
    {219, "Solid. Every code without a role of its own is a wall."},
    {tileBlock, "Solid, as a wall, in colours of its own."},
    {tileStart, "Gloz starts here, and is back here after a lost life. One only."},
    {tileHeart, "Taken when Gloz walks into it: one more life."},
    {tileDiamond, "Taken for 10 points. The exit opens once all are taken."},
    {tileMoney, "Taken for 25 points."},
    {tileExit, "Walking in with every diamond taken wins; solid before."},
    {tileLadder, "Gloz stands on it and climbs it; solid to rollers."},
    {tileRope, "Gloz hangs from it, no fall; a roller on it may drop or turn."},
    {tileArrowRight, "Carries Gloz right a cell a frame: no keys, no fall."},
    {tileArrowLeft, "Carries Gloz left a cell a frame: no keys, no fall."},
    {tileArrowUp, "Carries Gloz up a cell a frame: no keys, no fall."},
    {tileArrowDown, "Carries Gloz down a cell a frame: no keys, no fall."},
    {tileSpring, "Standing on it throws Gloz up, left or right, by chance."},
    {tileDirt, "Solid, but a step straight down into it digs it away."},
    {tileWire, "Holds Gloz for one frame, then breaks: he falls through."},
    {tileButton, "Solid; a touch puts back every wire of the level."},
    {tileRollerReset, "Solid; a touch sends every roller back to a maker."},
    {tileZapper, "A touch costs Gloz a life; a roller reaching it goes back."},
    {tileDrain, "Solid to Gloz; a roller that reaches it goes back to a maker."},
    {tileMaker, "Rollers start here, and again. At least one; 32 count."},
    {tileRoller, "A roller that never moves: touching it costs a life."},
};

}  // namespace

// Only codes listed in the table get a text. The entry for 219 describes walls in general, but it
// is not a fallback: another code that acts as a wall gives nullptr unless it has a row of its
// own.
const char* tilePlayText(uint8_t code) {
    // The first match wins, so a second row for the same code would never be shown. The order of
    // the rows has no other effect here.
    for (const PlayText& p : playTexts)
        if (p.code == code) return p.text;
    // Callers have to check for this before they print the result or build a string from it.
    return nullptr;
}

}  // namespace edit
