// The Linux console's raw keyboard bytes: what the game's handler gets, and the
// menu's character codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/vtKeys.h"

namespace {

// A table of key sequences is replayed byte by byte, each row through a keyboard object made for
// it, so no shift, lock or prefix state leaks from one row to the next. For each byte the loop
// collects what feed returns: the byte to hand on, the characters and the Ctrl-C flag. Once the
// row's bytes are spent, all three are compared with the row. A separate test sets the locks
// before the first byte.
struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Equals bytes except in the fake shift row: there 0x2A and 0xAA after 0xE0 are held back,
    // while the 0xE0 before each has already gone through.
    std::vector<uint8_t> toHandler;
    // A key with no character gives two entries, 0 and then its scan code: grey Up, 0x48, gives 0,
    // 72.
    std::vector<int> chars;
    bool ctrlC = false;
};

const Case cases[] = {
    {"letter make and break", {0x25, 0xA5}, {0x25, 0xA5}, {'k'}},
    {"held letter repeats its make",
     {0x25, 0x25, 0x25, 0xA5},
     {0x25, 0x25, 0x25, 0xA5},
     {'k', 'k', 'k'}},
    {"shifted letter", {0x2A, 0x25, 0xA5, 0xAA}, {0x2A, 0x25, 0xA5, 0xAA}, {'K'}},
    {"right shift and a digit", {0x36, 0x02, 0xB6}, {0x36, 0x02, 0xB6}, {'!'}},
    {"shift let go", {0x2A, 0xAA, 0x25}, {0x2A, 0xAA, 0x25}, {'k'}},
    {"caps lock toggles",
     {0x3A, 0xBA, 0x25, 0x3A, 0xBA, 0x25},
     {0x3A, 0xBA, 0x25, 0x3A, 0xBA, 0x25},
     {'K', 'k'}},
    {"Esc, Enter, Space", {0x01, 0x1C, 0x39}, {0x01, 0x1C, 0x39}, {27, 13, 32}},
    {"grey Up", {0xE0, 0x48, 0xE0, 0xC8}, {0xE0, 0x48, 0xE0, 0xC8}, {0, 72}},
    {"keypad Left", {0x4B, 0xCB}, {0x4B, 0xCB}, {0, 75}},
    {"F10 and Delete", {0x44, 0xE0, 0x53}, {0x44, 0xE0, 0x53}, {0, 68, 0, 83}},
    {"fake shift pairs are dropped",
     {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA},
     {0xE0, 0xE0, 0x48, 0xE0, 0xC8, 0xE0},
     {0, 72}},
    {"grey Enter", {0xE0, 0x1C}, {0xE0, 0x1C}, {13}},
    {"Ctrl-C", {0x1D, 0x2E}, {0x1D, 0x2E}, {3}, true},
    {"Num Lock on: keypad digits and point",
     {0x45, 0xC5, 0x4B, 0x47, 0x52, 0x53},
     {0x45, 0xC5, 0x4B, 0x47, 0x52, 0x53},
     {'4', '7', '0', '.'}},
    {"Num Lock on and off again",
     {0x45, 0xC5, 0x45, 0xC5, 0x4B},
     {0x45, 0xC5, 0x45, 0xC5, 0x4B},
     {0, 75}},
    {"Shift inverts Num Lock",
     {0x45, 0x2A, 0x4B, 0xAA, 0x4B},
     {0x45, 0x2A, 0x4B, 0xAA, 0x4B},
     {0, 75, '4'}},
    {"grey arrows ignore Num Lock", {0x45, 0xE0, 0x4B}, {0x45, 0xE0, 0x4B}, {0, 75}},
    {"keypad operators",
     {0x37, 0x4A, 0x4E, 0xE0, 0x35},
     {0x37, 0x4A, 0x4E, 0xE0, 0x35},
     {'*', '-', '+', '/'}},
    {"Alt and a letter",
     {0x38, 0x1E, 0x9E, 0xB8, 0x1E},
     {0x38, 0x1E, 0x9E, 0xB8, 0x1E},
     {0, 30, 'a'}},
    {"right Alt and a digit", {0xE0, 0x38, 0x02}, {0xE0, 0x38, 0x02}, {0, 2}},
};

// The keyboard's own lock states at start.
TEST(VtKeysTerm, StartsFromTheConsolesLocks) {
    term::VtKeys keys;
    keys.setLocks(true, true);
    auto r = keys.feed(0x4B);
    // Stops the test on a wrong count, so that ch[0] is not read when no character came.
    ASSERT_EQ(r.chars, 1);
    EXPECT_EQ(r.ch[0], '4');
    r = keys.feed(0x25);
    ASSERT_EQ(r.chars, 1);
    EXPECT_EQ(r.ch[0], 'K');
}

TEST(VtKeysTerm, RawBytes) {
    for (const auto& c : cases) {
        term::VtKeys keys;
        std::vector<uint8_t> handler;
        std::vector<int> chars;
        bool ctrlC = false;
        for (uint8_t b : c.bytes) {
            auto r = keys.feed(b);
            if (r.toHandler) handler.push_back(r.byte);
            for (int i = 0; i < r.chars; ++i) chars.push_back(r.ch[i]);
            // Stays set once any byte of the row has raised it.
            ctrlC = ctrlC || r.ctrlC;
        }
        EXPECT_EQ(handler, c.toHandler) << c.name;
        EXPECT_EQ(chars, c.chars) << c.name;
        EXPECT_EQ(ctrlC, c.ctrlC) << c.name;
    }
}

}  // namespace
