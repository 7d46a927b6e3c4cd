// The clicks a machine has seen and a program has not yet taken.
#pragma once
#include "platform/pointer.h"

namespace platform {

struct ClickQueue {
    // A drag across the whole screen comes before the program reads any of it.
    static constexpr int size = 128;
    int col[size] = {};
    int row[size] = {};
    ClickKind kind[size] = {};
    int head = 0;
    int count = 0;
    // The cell of the last click, which a drag must leave to count.
    int dragCol = 0;
    int dragRow = 0;

    // A click past a full queue is dropped: nobody is reading them.
    void push(int c, int r, ClickKind k = ClickKind::press) {
        if (count == size) return;
        col[(head + count) % size] = c;
        row[(head + count) % size] = r;
        kind[(head + count) % size] = k;
        ++count;
    }
    bool take(int& c, int& r, ClickKind& k) {
        if (count == 0) return false;
        c = col[head];
        r = row[head];
        k = kind[head];
        head = (head + 1) % size;
        --count;
        return true;
    }
    void clear() { head = count = 0; }

    // A click on a machine's pointer, queued unless it is a drag that has not
    // left the cell of the last click. Whether getch() is to give 0 and
    // clickScan for it: not while a handler is hooked (hooked), nor for a drag
    // while others wait, since the program takes every click at once.
    bool point(int c, int r, ClickKind k, bool hooked) {
        if (k == ClickKind::drag && c == dragCol && r == dragRow) return false;
        dragCol = c;
        dragRow = r;
        const bool waiting = count > 0;
        push(c, r, k);
        return !hooked && !(k == ClickKind::drag && waiting);
    }
};

}  // namespace platform
