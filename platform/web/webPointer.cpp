// Clicks on the page's canvas for the programs that want them (the level
// editor's page): the page turns mouse and touch into cells and kinds, queues
// them here, and wakes getch() with the characters 0 and clickScan.
#include <emscripten.h>

#include "platform/pointer.h"

namespace {

// clang-format off
EM_JS(void, pageWantClicks, (int on), { Module.gloz.clicksWanted = !!on; if (!on) Module.gloz.clicks.length = 0; });
// The oldest click as col + 256 * row + 65536 * kind, or -1.
EM_JS(int, pageNextClick, (), {
    const q = Module.gloz.clicks;
    return q.length ? q.shift() : -1;
});
// clang-format on

}  // namespace

namespace platform {

void wantClicks(bool on) { pageWantClicks(on ? 1 : 0); }

bool takeClick(int& col, int& row, ClickKind& kind) {
    const int c = pageNextClick();
    if (c < 0) return false;
    col = c & 0xFF;
    row = (c >> 8) & 0xFF;
    kind = static_cast<ClickKind>((c >> 16) & 0xFF);
    return true;
}

}  // namespace platform
