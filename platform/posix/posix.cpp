// The real-time clock, sleeping and whole writes of the POSIX machines.
#include "platform/posix/posix.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/screenMachine.h"

namespace posix {

int64_t monotonicUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

const int64_t startUs = monotonicUs();

int64_t ticksAt(int64_t us) { return screenMachine::tickAtUs(us - startUs); }
// Rounded up, so that converting the time back gives the same tick: tick 1 starts 54926 us after
// startUs, while 54925 still belongs to tick 0.
int64_t usOfTick(int64_t tick) { return startUs + screenMachine::usOfTick(tick); }

void sleepUs(int64_t us) {
    timespec ts{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000 * 1000)};
    nanosleep(&ts, nullptr);
}

void waitUntil(int64_t until, bool (*wait)(int64_t until)) {
    // The clock decides when the wait is over, so an early return from wait() or a sleep cut short
    // by a signal just starts another round.
    while (monotonicUs() < until) {
        if (wait(until)) continue;
        const int64_t d = until - monotonicUs();
        if (d <= 0) break;
        sleepUs(d);
    }
}

int readKeyByte() {
    // An interrupted read is tried again; end of input and any other error both yield 27.
    unsigned char c = 27;
    ssize_t n;
    do n = read(0, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? c : 27;
}

void writeAll(const char* data, size_t n) {
    constexpr int fdOut = 1;
    while (n > 0) {
        ssize_t k = write(fdOut, data, n);
        if (k > 0) {
            data += k;
            n -= static_cast<size_t>(k);
        } else if (k < 0 && errno == EAGAIN) {
            // Standard output is non-blocking and full: wait at most 100 ms for room, then try
            // again.
            pollfd p{fdOut, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (k < 0 && errno != EINTR) {
            return;  // the terminal is gone; nothing more to say to it
        }
    }
}

bool writeAllAsync(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k > 0) {
            p += k;
            n -= static_cast<size_t>(k);
        } else if (!(k < 0 && errno == EINTR)) {
            // A full non-blocking fd ends up here too, since nothing in this loop waits for room.
            return false;
        }
    }
    return true;
}

void writeVisible(const char* text) {
    const std::string shown = platform::cp437Visible(text);
    writeAll(shown.data(), shown.size());
}

}  // namespace posix
