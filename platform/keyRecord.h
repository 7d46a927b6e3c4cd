// GLOZ_RECORD=PATH: the keys a run delivered, written as a key script
// (platform/keyScript.h) that the demo runner plays back to the same screen.
//
// A machine wires it in at four places, one line each:
//
//   the hooked handler, in setKeyHandler(h) and getKeyHandler():
//       handler = keyRecord::route(h);   return keyRecord::target(handler);
//     so that every byte the machine gives the handler passes through us, from
//     wherever in the machine it comes;
//   queueing a character for getch():  keyRecord::menuChar(c);
//   clockTicks(), with the value it is about to return:  keyRecord::clockRead(t);
//   delay(ms), on entry:  keyRecord::delayed(ms);
//
// Without GLOZ_RECORD each costs a test, and route() hands back h itself.
//
// The demo runner's clock stands still while the menu waits and moves by exactly
// the asked time in a delay, where the real one runs on; so the script's ticks are
// the real ticks with the menu's waits taken out and each delay counted as the
// runner counts it. A byte is stamped with the first tick after its delivery that
// the program's clock reads reach: a byte that comes while a frame waits for tick T
// is first seen by the frame of T, and the runner hands over the bytes of T just
// before that frame. At "All out!" speed frames do not follow the clock, and a
// recording there does not replay the same.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace keyRecord {

// A program that records no keys of its own defines this as true: the level
// editor, whose keys are no game's and whose test runs record the game they
// start. GLOZ_RECORD is then neither checked nor written by it.
extern const bool recordsNothing;

// Whether this run records.
bool recording();
// Starts a script at path (GLOZ_RECORD does this before main); false when it
// cannot be written, errno saying why (EINVAL: there, but no regular file). The
// file is opened, and emptied, only with the first thing recorded, so a program
// that ends before it plays leaves an earlier script as it was.
bool recordTo(const char* path);
// Stamps what is left, writes the end line and closes the script (at exit); a
// write that failed on the way is said here, once, on standard error.
void stop();

platform::KeyHandler route(platform::KeyHandler handler);
platform::KeyHandler target(platform::KeyHandler routed);
void menuChar(uint8_t c);
void clockRead(int32_t tick);
void delayed(unsigned ms);

}  // namespace keyRecord
