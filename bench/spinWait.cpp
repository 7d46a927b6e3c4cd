// The spinning wait: a process that waits by reading the clock over and over, as
// a frame loop would without sleeping. The reference for CPU use while waiting.
#include <cstdlib>
#include <time.h>

namespace {

double seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

// Waits the seconds given (10 when none), then ends.
int main(int argc, char** argv) {
    const double wait = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double until = seconds() + wait;
    while (seconds() < until) {
    }
    return 0;
}
