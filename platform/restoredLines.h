// Console text that the game writes once a machine has given its screen back,
// as ordinary lines: each goes out whole at its line feed, or when the game
// next moves, clears or sets the screen, and bells, backspaces and carriage
// returns are dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class RestoredLines {
public:
    // Where the lines go: standard output, or the texts a page shows at the end.
    using Sink = void (*)(const char* text, size_t n);
    explicit RestoredLines(Sink sink) : sink_(sink) {}

    // One character the game wrote.
    void put(uint8_t c);
    // The line begun, ended and sent on, if there is one.
    void flush();

private:
    Sink sink_;
    std::string pending_;
};

}  // namespace platform
