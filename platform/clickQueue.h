// The clicks a machine has seen and a program has not yet taken.
#pragma once

namespace platform {

struct ClickQueue {
    static constexpr int size = 16;
    int col[size] = {};
    int row[size] = {};
    int head = 0;
    int count = 0;

    // A click past a full queue is dropped: nobody is reading them.
    void push(int c, int r) {
        if (count == size) return;
        col[(head + count) % size] = c;
        row[(head + count) % size] = r;
        ++count;
    }
    bool take(int& c, int& r) {
        if (count == 0) return false;
        c = col[head];
        r = row[head];
        head = (head + 1) % size;
        --count;
        return true;
    }
    void clear() { head = count = 0; }
};

}  // namespace platform
