// The demo runner: the real game on the sim machine against a key script.
#pragma once
#include <string>

#include "platform/keyScript.h"

struct DemoResult {
    std::string output;  // what the runner prints
    bool exited = false;
    int exitCode = 0;
};

// Plays the script from a fresh machine and fresh globals: test mode with a level
// file, normal mode with levelFile empty. With endInDelays, an end reached in a
// pause stops there, on the screen the pause shows.
DemoResult runDemo(const KeyScript& script, const std::string& levelFile, bool withAttrs,
                   bool endInDelays = false);

// The runner's command line; returns its exit code.
int demoMain(int argc, char** argv);
