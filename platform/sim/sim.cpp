// The sim machine: platform operations over an in-memory PC.
#include "platform/sim/sim.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/clickQueue.h"
#include "platform/platform.h"
#include "platform/pointer.h"
#include "platform/screenMachine.h"

namespace {

using screenMachine::pitHz;
using screenMachine::pitPerTick;

// Runs the platform's operations on a simulated PC whose time moves only through the program's own
// calls: clockTicks, idle and delay advance m.pit and then hand the handler the scheduled bytes
// that are due. Menu characters wait in a separate queue, read by keyWaitHook without regard to
// time. Apart from the screen, the state sits in one Machine, which reset replaces. A run is ended
// by exceptions: OutOfKeys, EndReached or ExitEvent.
struct ScheduledKey {
    int32_t tick;
    uint8_t byte;
};

struct Machine {
    uint64_t pit = 0;  // input clocks of the PC timer since start
    int busyReads = 0;
    // Negative means the run has no end tick.
    int32_t endTick = -1;
    bool endInDelays = false;
    std::vector<ScheduledKey> keys;  // sorted by tick, in order of scheduling
    size_t nextKey = 0;
    std::deque<uint8_t> menuChars;
    platform::KeyHandler handler = nullptr;
    std::string out;
    int bells = 0;
    bool clicksWanted = false;
    platform::ClickQueue clicks;
};

Machine m;

int32_t ticksNow() { return static_cast<int32_t>(m.pit / pitPerTick); }

void deliverDueKeys() {
    if (!m.handler) return;
    while (m.nextKey < m.keys.size() && m.keys[m.nextKey].tick <= ticksNow()) {
        // The index moves on before the call, so a handler that reads the clock, and so comes back
        // here, does not get the same byte twice.
        uint8_t byte = m.keys[m.nextKey++].byte;
        m.handler(byte);
        // The handler may unhook itself; the remaining bytes then wait for the next one.
        if (!m.handler) return;
    }
}

}  // namespace

namespace sim {

void reset() {
    m = Machine{};
    screenMachine::reset();
    platform::textmode(platform::textModeC80);
}

void scheduleKey(int32_t tick, uint8_t byte) {
    // The search skips delivered keys, and upper_bound puts a byte after others of its tick, so a
    // 0xE0 scheduled first stays ahead of its code.
    auto pos = std::upper_bound(m.keys.begin() + static_cast<long>(m.nextKey), m.keys.end(), tick,
                                [](int32_t t, const ScheduledKey& k) { return t < k.tick; });
    m.keys.insert(pos, ScheduledKey{tick, byte});
}

void queueMenuChar(uint8_t c) { m.menuChars.push_back(c); }

void queueClick(int col, int row, platform::ClickKind kind) {
    if (!m.clicksWanted || col < 1 || row < 1 || col > screenMachine::wanted().cols() ||
        row > platform::TextScreen::rows)
        return;
    m.clicks.push(col, row, kind);
    // The click announces itself as a key without a character does, by 0 and a scan code; its
    // place waits in m.clicks.
    m.menuChars.push_back(0);
    m.menuChars.push_back(static_cast<uint8_t>(platform::clickScan));
}
void setEndTick(int32_t tick) { m.endTick = tick; }
void setEndInDelays(bool on) { m.endInDelays = on; }
const platform::TextScreen& screen() { return screenMachine::wanted(); }
const std::string& stdoutText() { return m.out; }
int32_t now() { return ticksNow(); }
int bells() { return m.bells; }

}  // namespace sim

// The screen needs nothing taken or given back; bells are counted, and getch()
// reads the queued characters, each test's run ending where they run out.
namespace screenMachine {

void enterHook() {}
void leaveHook() {}
void bellHook() { ++m.bells; }
void restoredTextHook(const char* text, size_t n) { m.out.append(text, n); }
void keyReadHook() { m.busyReads = 0; }
void catchUpHook() {}

int keyWaitHook() {
    if (m.menuChars.empty()) throw sim::OutOfKeys{};
    const uint8_t c = m.menuChars.front();
    m.menuChars.pop_front();
    return c;
}

}  // namespace screenMachine

namespace platform {

KeyHandler getKeyHandler() { return m.handler; }
void setKeyHandler(KeyHandler handler) { m.handler = handler; }

int32_t clockTicks() {
    // A loop that only polls the clock would otherwise wait forever, as no time passes by itself.
    if (++m.busyReads >= sim::busyReadsPerTick) {
        m.busyReads = 0;
        m.pit = (m.pit / pitPerTick + 1) * pitPerTick;
    }
    // The end is tested before delivery, so bytes due on the end tick itself are not handed over
    // here.
    if (m.endTick >= 0 && ticksNow() >= m.endTick) throw sim::EndReached{};
    deliverDueKeys();
    return ticksNow();
}

void idle() {
    m.busyReads = 0;
    // Goes to the start of the next tick, dropping any part of the current one: from 2.5 ticks to
    // 3, and from exactly 3 to 4.
    m.pit = (m.pit / pitPerTick + 1) * pitPerTick;
    deliverDueKeys();
}

void delay(unsigned ms) {
    m.busyReads = 0;
    // Adding 500 rounds to the nearest timer clock.
    m.pit += (static_cast<uint64_t>(ms) * pitHz + 500) / 1000;
    if (m.endInDelays && m.endTick >= 0 && ticksNow() >= m.endTick) throw sim::EndReached{};
    deliverDueKeys();
}

void writeStdout(const char* text) { m.out += text; }

[[noreturn]] void exitProgram(int code) { throw sim::ExitEvent{code}; }

void wantClicks(bool on) {
    m.clicksWanted = on;
    if (!on) m.clicks.clear();
}

bool takeClick(int& col, int& row, ClickKind& kind) { return m.clicks.take(col, row, kind); }

}  // namespace platform
