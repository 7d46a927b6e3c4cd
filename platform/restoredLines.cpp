/*
 * Gathers console characters as UTF-8 and hands the sink whole lines; an empty line goes out at a
 * line feed, but not at a flush.
 */
#include "platform/restoredLines.h"

#include "platform/cp437.h"

namespace platform {

void RestoredLines::put(uint8_t c) {
    if (c == 10) {
        pending_ += '\n';
        sink_(pending_.data(), pending_.size());
        pending_.clear();
    } else if (c != 7 && c != 8 && c != 13) {
        pending_ += cp437ToUtf8(c);
    }
}

void RestoredLines::flush() {
    if (pending_.empty()) return;
    pending_ += '\n';
    sink_(pending_.data(), pending_.size());
    pending_.clear();
}

}  // namespace platform
