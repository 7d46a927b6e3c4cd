// The hook run before a signal ends the program.
#include "platform/posix/endingSignal.h"

#include <initializer_list>

#include <signal.h>

namespace posix {

namespace {

volatile EndingHook endingHook = nullptr;

void onEndingSignal(int sig) {
    runEndingHook(sig);
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void setEndingHook(EndingHook hook) { endingHook = hook; }

void runEndingHook(int sig) {
    if (const EndingHook hook = endingHook) hook(sig);
}

void catchEndingSignals() {
    struct sigaction sa {};
    // One at a time: a second signal waits until the first has ended us.
    sigfillset(&sa.sa_mask);
    sa.sa_handler = onEndingSignal;
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
                    SIGPROF, SIGPWR})
        sigaction(sig, &sa, nullptr);
}

}  // namespace posix
