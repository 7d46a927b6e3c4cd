// A recorded game: the PC screens that a real play of a shipped level shows, one
// at the level start and one after each frame, for the drawing benchmarks.
#pragma once
#include <string>
#include <vector>

#include "platform/keyScript.h"
#include "platform/textScreen.h"

namespace bench {

// The shipped level the benchmarks play, and the keys they play it with: a few
// hundred frames of walks, climbs, jumps and lost lives.
std::string levelFile();
KeyScript playScript();

// Makes a fresh folder the current one, with a copy of the level in it, so that no
// options file of a player changes the pace. Returns the level's name there.
std::string enterPlayFolder();

// Test mode on the sim machine as the program starts it, up to the first frame.
void startLevel(const std::string& level, const KeyScript& script);

// Plays the script and keeps the screen at the start and after each frame.
std::vector<platform::TextScreen> recordPlay(const std::string& level, const KeyScript& script);

// Whether a last screen is the one the demo runner shows for the same play.
bool sameAsDemoRunner(const platform::TextScreen& last, const std::string& level,
                      const KeyScript& script);

}  // namespace bench
