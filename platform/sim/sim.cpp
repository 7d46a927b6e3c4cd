// The sim machine: platform operations over an in-memory PC.
#include "platform/sim/sim.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/clickQueue.h"
#include "platform/platform.h"
#include "platform/pointer.h"

namespace {

constexpr uint64_t pitHz = 1193182;
constexpr uint64_t pitPerTick = 65536;

struct ScheduledKey {
    int32_t tick;
    uint8_t byte;
};

struct Machine {
    platform::TextScreen screen;
    uint64_t pit = 0;  // input clocks of the PC timer since start
    int busyReads = 0;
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
        uint8_t byte = m.keys[m.nextKey++].byte;
        m.handler(byte);
        if (!m.handler) return;
    }
}

}  // namespace

namespace sim {

void reset() {
    m = Machine{};
    m.screen.setMode(platform::textModeC80);
}

void scheduleKey(int32_t tick, uint8_t byte) {
    auto pos = std::upper_bound(m.keys.begin() + static_cast<long>(m.nextKey), m.keys.end(), tick,
                                [](int32_t t, const ScheduledKey& k) { return t < k.tick; });
    m.keys.insert(pos, ScheduledKey{tick, byte});
}

void queueMenuChar(uint8_t c) { m.menuChars.push_back(c); }

void queueClick(int col, int row, platform::ClickKind kind) {
    if (!m.clicksWanted || col < 1 || row < 1 || col > m.screen.cols() ||
        row > platform::TextScreen::rows)
        return;
    m.clicks.push(col, row, kind);
    m.menuChars.push_back(0);
    m.menuChars.push_back(static_cast<uint8_t>(platform::clickScan));
}
void setEndTick(int32_t tick) { m.endTick = tick; }
void setEndInDelays(bool on) { m.endInDelays = on; }
const platform::TextScreen& screen() { return m.screen; }
const std::string& stdoutText() { return m.out; }
int32_t now() { return ticksNow(); }
int bells() { return m.bells; }

}  // namespace sim

namespace platform {

void textmode(int mode) { m.screen.setMode(mode); }
void setCursorType(int shape) { m.screen.setCursorShape(shape); }
void textattr(uint8_t attr) { m.screen.setAttr(attr); }
void gotoxy(int x, int y) { m.screen.gotoxy(x, y); }
void putch(uint8_t c) {
    if (m.screen.putch(c)) ++m.bells;
}
void cputs(const char* s) {
    while (*s) putch(static_cast<uint8_t>(*s++));
}
void clrscr() { m.screen.clear(); }
void clreol() { m.screen.clearToEol(); }
int screenColumns() { return m.screen.cols(); }
int wherex() { return m.screen.cursorX() + 1; }
int wherey() { return m.screen.cursorY() + 1; }

KeyHandler getKeyHandler() { return m.handler; }
void setKeyHandler(KeyHandler handler) { m.handler = handler; }

int getch() {
    m.busyReads = 0;
    if (m.menuChars.empty()) throw sim::OutOfKeys{};
    uint8_t c = m.menuChars.front();
    m.menuChars.pop_front();
    return c;
}

int32_t clockTicks() {
    if (++m.busyReads >= sim::busyReadsPerTick) {
        m.busyReads = 0;
        m.pit = (m.pit / pitPerTick + 1) * pitPerTick;
    }
    if (m.endTick >= 0 && ticksNow() >= m.endTick) throw sim::EndReached{};
    deliverDueKeys();
    return ticksNow();
}

void idle() {
    m.busyReads = 0;
    m.pit = (m.pit / pitPerTick + 1) * pitPerTick;
    deliverDueKeys();
}

void delay(unsigned ms) {
    m.busyReads = 0;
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
