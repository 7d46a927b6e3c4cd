// The key recorder behind GLOZ_RECORD.
#include "platform/keyRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t pitHz = 1193182;
constexpr uint64_t pitPerTick = 65536;

struct Name {
    uint8_t scan;
    const char* name;
};

// Set 1 scan codes that the demo runner's scripts know by name.
constexpr Name names[] = {
    {1, "Esc"},    {57, "Space"},  {28, "Enter"}, {72, "Up"}, {80, "Down"}, {75, "Left"},
    {77, "Right"}, {83, "Delete"}, {68, "F10"},   {11, "0"},  {2, "1"},     {3, "2"},
    {4, "3"},      {5, "4"},       {6, "5"},      {7, "6"},   {8, "7"},     {9, "8"},
    {10, "9"},     {30, "A"},      {48, "B"},     {46, "C"},  {32, "D"},    {18, "E"},
    {33, "F"},     {34, "G"},      {35, "H"},     {23, "I"},  {36, "J"},    {37, "K"},
    {38, "L"},     {50, "M"},      {49, "N"},     {24, "O"},  {25, "P"},    {16, "Q"},
    {19, "R"},     {31, "S"},      {20, "T"},     {22, "U"},  {47, "V"},    {17, "W"},
    {45, "X"},     {21, "Y"},      {44, "Z"},
};

std::FILE* file = nullptr;
platform::KeyHandler routedTo = nullptr;

// The runner's clock, in timer input clocks, and the real ticks it follows.
uint64_t virtualPit = 0;
int32_t lastReal = -1;  // -1: no clock read yet
bool menuWaited = false;
uint64_t delayPit = 0;

// Bytes delivered since the clock last moved on; stamped when it does.
uint8_t pending[256];
size_t pendingCount = 0;

int32_t virtualTick() { return static_cast<int32_t>(virtualPit / pitPerTick); }

void writeLine(const char* line) {
    std::fputs(line, file);
    std::fflush(file);
}

void stampPending(int32_t tick) {
    char line[48];
    for (size_t i = 0; i < pendingCount; ++i) {
        keyRecord::formatKeyLine(tick, pending[i], line, sizeof line);
        writeLine(line);
    }
    pendingCount = 0;
}

void deliver(uint8_t byte) {
    if (pendingCount == sizeof pending) stampPending(virtualTick() + 1);
    pending[pendingCount++] = byte;
    if (routedTo) routedTo(byte);
}

// Opens the script before anything else runs, so that a path that cannot be
// written is said plainly, before the terminal is taken.
bool start() {
    const char* path = std::getenv("GLOZ_RECORD");
    if (!path || !*path) return false;
    if (!keyRecord::recordTo(path)) {
        std::fprintf(stderr, "GLOZ_RECORD: cannot write %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
    std::atexit(keyRecord::stop);
    return true;
}

[[maybe_unused]] const bool started = start();

}  // namespace

namespace keyRecord {

bool recording() { return file != nullptr; }

bool recordTo(const char* path) {
    stop();
    file = std::fopen(path, "w");
    if (!file) return false;
    routedTo = nullptr;
    virtualPit = 0;
    lastReal = -1;
    menuWaited = false;
    delayPit = 0;
    pendingCount = 0;
    writeLine("# keys recorded by GLOZ_RECORD: tick key down|up, menu key, end tick\n");
    return true;
}

void stop() {
    if (!file) return;
    const int32_t end = virtualTick() + 1;
    stampPending(end);
    char line[32];
    std::snprintf(line, sizeof line, "end %d\n", static_cast<int>(end));
    writeLine(line);
    std::fclose(file);
    file = nullptr;
}

platform::KeyHandler route(platform::KeyHandler handler) {
    if (!file || !handler) return handler;
    routedTo = handler;
    return deliver;
}

platform::KeyHandler target(platform::KeyHandler routed) {
    return routed == deliver ? routedTo : routed;
}

void menuChar(uint8_t c) {
    if (!file) return;
    menuWaited = true;
    char line[32];
    formatMenuLine(c, line, sizeof line);
    writeLine(line);
}

void delayed(unsigned ms) {
    if (!file) return;
    delayPit += (static_cast<uint64_t>(ms) * pitHz + 500) / 1000;
}

void clockRead(int32_t tick) {
    if (!file) return;
    const int32_t before = virtualTick();
    if (delayPit > 0) {
        // The real time of the delay is the delay itself; the runner counts it
        // from where its clock stands.
        virtualPit += delayPit;
        delayPit = 0;
    } else if (lastReal >= 0 && !menuWaited && tick > lastReal) {
        virtualPit =
            (virtualPit / pitPerTick + static_cast<uint64_t>(tick - lastReal)) * pitPerTick;
    }
    lastReal = tick;
    menuWaited = false;
    if (virtualTick() > before && pendingCount > 0) stampPending(virtualTick());
}

void formatKeyLine(int32_t tick, uint8_t byte, char* out, int size) {
    const uint8_t scan = byte & 0x7F;
    const char* action = byte & 0x80 ? "up" : "down";
    for (const Name& n : names) {
        if (n.scan == scan) {
            std::snprintf(out, static_cast<size_t>(size), "%d %s %s\n", static_cast<int>(tick),
                          n.name, action);
            return;
        }
    }
    std::snprintf(out, static_cast<size_t>(size), "%d 0x%02X %s\n", static_cast<int>(tick), scan,
                  action);
}

void formatMenuLine(uint8_t c, char* out, int size) {
    const size_t n = static_cast<size_t>(size);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        std::snprintf(out, n, "menu %c\n", c);
    else if (c == 27)
        std::snprintf(out, n, "menu Esc\n");
    else if (c == 32)
        std::snprintf(out, n, "menu Space\n");
    else if (c == 13)
        std::snprintf(out, n, "menu Enter\n");
    else
        std::snprintf(out, n, "menu 0x%02X\n", c);
}

}  // namespace keyRecord
