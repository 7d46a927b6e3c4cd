// The clock and the process end of the platform contract, for the terminal and
// the window alike.
#include <cstdlib>

#include "platform/keyRecord.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "platform/screenMachine.h"

namespace {

using screenMachine::Phase;
using screenMachine::phase;

}  // namespace

namespace platform {

using posix::monotonicUs;

int32_t clockTicks() {
    screenMachine::catchUpHook();
    // Delivers input already waiting without sleeping, so a loop that only polls the clock still
    // gets its key bytes.
    if (phase() == Phase::active) posix::waitHook(0);
    const auto t = static_cast<int32_t>(posix::ticksAt(monotonicUs()));
    keyRecord::clockRead(t);
    return t;
}

void idle() {
    screenMachine::catchUpHook();
    if (phase() != Phase::active) {
        posix::sleepUs(10'000);
        return;
    }
    posix::waitHook(posix::usOfTick(posix::ticksAt(monotonicUs()) + 1));
}

void delay(unsigned ms) {
    keyRecord::delayed(ms);
    screenMachine::catchUpHook();
    posix::waitUntil(monotonicUs() + static_cast<int64_t>(ms) * 1000, [](int64_t until) {
        // Asked again each round, because a key handler run by the wait may change the phase;
        // without the screen the rest is slept through.
        if (phase() != Phase::active) return false;
        posix::waitHook(until);
        // Shows what a key handler changed before the wait resumes.
        screenMachine::catchUpHook();
        return true;
    });
}

void writeStdout(const char* text) {
    screenMachine::flushRestoredLines();
    posix::writeVisible(text);
}

[[noreturn]] void exitProgram(int code) {
    // Leaving comes first, so that an unfinished line goes out only after the screen is given
    // back.
    screenMachine::leaveHook();
    screenMachine::flushRestoredLines();
    std::exit(code);
}

}  // namespace platform
