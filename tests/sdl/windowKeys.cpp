// SDL's keys as PC set-1 bytes and as the menu's characters.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/sdl/sdlKeys.h"
#include "platform/sdl/sdlPointer.h"
#include "tests/support/caseName.h"

namespace {

// By index: GCC at -O3 takes the range form for a read of the unused bytes.
std::vector<int> counted(const uint8_t* bytes, int count) {
    // Each byte is widened to int so that it compares with the braced lists below and prints as a
    // number when a check fails. A count of 0 gives an empty vector.
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(bytes[i]);
    return v;
}

// With make true these are the bytes of the key going down, with false those of it coming up. The
// vector is as long as the reported count, so comparing it checks the length as well as the
// values.
std::vector<int> bytesOf(SDL_Scancode key, bool make) {
    const sdl::KeyBytes k = sdl::pcKeyBytes(key, make);
    return counted(k.bytes, k.count);
}

// An empty list means that the key sends nothing for that event: Pause has no break bytes, and F13
// has neither kind.
struct KeyCase {
    SDL_Scancode key;
    std::vector<int> make;
    std::vector<int> brk;
};

class PcBytes : public testing::TestWithParam<KeyCase> {};

TEST_P(PcBytes, MakeAndBreak) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(bytesOf(c.key, true), c.make);
    EXPECT_EQ(bytesOf(c.key, false), c.brk);
}

// A break is the make code with 0x80 added: Esc 0x01 gives 0x81. After an 0xE0 prefix only the
// code changes, so Right goes from E0 4D to E0 CD. Print Screen sends two prefixed codes and
// releases them in reverse order, 37 then 2A. Pause sends make and break together on the press, 1D
// 45 and then 9D C5, each pair after E1, which is why its break list is empty.
INSTANTIATE_TEST_SUITE_P(
    Keys, PcBytes,
    testing::Values(
        KeyCase{SDL_SCANCODE_ESCAPE, {0x01}, {0x81}}, KeyCase{SDL_SCANCODE_A, {0x1E}, {0x9E}},
        KeyCase{SDL_SCANCODE_K, {0x25}, {0xA5}}, KeyCase{SDL_SCANCODE_Z, {0x2C}, {0xAC}},
        KeyCase{SDL_SCANCODE_SPACE, {0x39}, {0xB9}}, KeyCase{SDL_SCANCODE_1, {0x02}, {0x82}},
        KeyCase{SDL_SCANCODE_0, {0x0B}, {0x8B}}, KeyCase{SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        KeyCase{SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}}, KeyCase{SDL_SCANCODE_F10, {0x44}, {0xC4}},
        KeyCase{SDL_SCANCODE_F11, {0x57}, {0xD7}},
        // The grey keys carry the prefix; the keypad's own keys do not.
        KeyCase{SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
        KeyCase{SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        KeyCase{SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
        KeyCase{SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        KeyCase{SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
        KeyCase{SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        KeyCase{SDL_SCANCODE_KP_6, {0x4D}, {0xCD}}, KeyCase{SDL_SCANCODE_KP_0, {0x52}, {0xD2}},
        KeyCase{SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        KeyCase{SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        KeyCase{SDL_SCANCODE_F13, {}, {}}),
    // SDL's own name of the key: KeyEscape, KeyKeypadEnter, Key1.
    [](const testing::TestParamInfo<KeyCase>& i) {
        // GoogleTest needs a unique name for each case, so a key may stand only once in the list
        // above.
        return "Key" + support::caseName(SDL_GetScancodeName(i.param.key));
    });

// A plain TEST can share the name PcBytes with the fixture, because the parameterized suite is
// registered as Keys/PcBytes.
TEST(PcBytes, EveryKeyOfTheMainBlockCursorBlockAndKeypadHasItsOwnBytes) {
    std::vector<SDL_Scancode> keys;
    // SDL numbers these keys without a gap, from the letters through the cursor block to the
    // keypad's period, so a loop over ints reaches them all. The eight modifiers form a second run
    // further up.
    for (int k = SDL_SCANCODE_A; k <= SDL_SCANCODE_KP_PERIOD; ++k)
        keys.push_back(static_cast<SDL_Scancode>(k));
    for (int k = SDL_SCANCODE_LCTRL; k <= SDL_SCANCODE_RGUI; ++k)
        keys.push_back(static_cast<SDL_Scancode>(k));
    keys.push_back(SDL_SCANCODE_NONUSBACKSLASH);
    keys.push_back(SDL_SCANCODE_APPLICATION);
    // Whole sequences are compared, not single codes: keypad 6 sends 4D and Right sends E0 4D,
    // which count as different.
    std::set<std::vector<int>> seen;
    for (SDL_Scancode k : keys) {
        const std::vector<int> make = bytesOf(k, true);
        // This stands before the skip below, so the ISO key must still send something even though
        // it may repeat another key's bytes.
        ASSERT_FALSE(make.empty()) << SDL_GetScancodeName(k);
        // The ISO keyboard's extra key sits where the US one has backslash, and
        // Num Lock and Pause share their code but not their bytes.
        if (k == SDL_SCANCODE_NONUSHASH) continue;
        // insert reports false in second when the sequence is already in the set, so the message
        // names the later of the two keys that clash.
        EXPECT_TRUE(seen.insert(make).second)
            << SDL_GetScancodeName(k) << " sends what another key sends";
    }
}

// An empty chars means that menuChars gives nothing, either because the text input brings the
// character or because the key has none. A key without a character of its own is expected as 0
// followed by its set-1 code.
struct MenuCase {
    const char* what;
    SDL_Scancode key;
    SDL_Keycode sym;
    uint16_t mod;
    std::vector<int> chars;
};

class MenuChars : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuChars, CharactersTheTextInputDoesNotGive) {
    const MenuCase& c = GetParam();
    // The qualifier matters: sdl::MenuChars is the result type, while the bare name here is the
    // fixture.
    const sdl::MenuChars m = sdl::menuChars(c.key, c.sym, c.mod);
    EXPECT_EQ(counted(m.chars, m.count), c.chars) << c.what;
}

// Ctrl with a letter gives the letter's place in the alphabet, L being 12 and S 19, and Shift does
// not alter it. Right gives 0, 0x4D, the code from the table above without its E0. Keypad 4
// depends on Num Lock: typed text when it is on, 0, 0x4B when it is off.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuChars,
    testing::Values(
        MenuCase{"letter: typed text", SDL_SCANCODE_L, 'l', KMOD_NONE, {}},
        MenuCase{"shifted letter: typed text", SDL_SCANCODE_L, 'l', KMOD_LSHIFT, {}},
        MenuCase{"space: typed text", SDL_SCANCODE_SPACE, ' ', KMOD_NONE, {}},
        MenuCase{"Ctrl+L", SDL_SCANCODE_L, 'l', KMOD_LCTRL, {12}},
        MenuCase{"Ctrl+S", SDL_SCANCODE_S, 's', KMOD_LCTRL, {19}},
        MenuCase{"Ctrl+Q", SDL_SCANCODE_Q, 'q', KMOD_RCTRL, {17}},
        MenuCase{"Ctrl+C", SDL_SCANCODE_C, 'c', KMOD_LCTRL, {3}},
        MenuCase{"Ctrl+Shift+S", SDL_SCANCODE_S, 's', KMOD_LCTRL | KMOD_LSHIFT, {19}},
        MenuCase{"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, {13}},
        MenuCase{"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, {13}},
        MenuCase{"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, {27}},
        MenuCase{"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, {8}},
        MenuCase{"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, {0, 0x4D}},
        MenuCase{"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, {0, 0x53}},
        MenuCase{"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, {0, 0x44}},
        MenuCase{"keypad 4, Num Lock on: typed text", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, {}},
        MenuCase{"keypad 4, Num Lock off", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, {0, 0x4B}},
        MenuCase{"keypad plus: typed text", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, {}},
        MenuCase{"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, {}},
        MenuCase{"Caps Lock alone", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_NONE, {}}),
    [](const testing::TestParamInfo<MenuCase>& i) { return support::caseName(i.param.what); });

// A point of the window to the text cell under it: the picture is centred with
// black around it, and its cells are of equal size.
TEST(WindowPointer, PointToTextCell) {
    // Here a cell is 16 pixels wide at 40 columns, 8 at 80, and 480 / 25 = 19.2 high, so y = 18 is
    // still in row 1 and y = 20 is in row 2.
    const SDL_Rect exact{0, 0, 640, 480};
    const SDL_Rect centred{160, 60, 1280, 960};  // 2x in a 1600 x 1080 window
    // Columns and rows count from 1. Where on is false, the zeros only fill the fields and are not
    // compared.
    struct Case {
        const SDL_Rect* picture;
        int cols, x, y;
        bool on;
        int col, row;
    };
    // The right and bottom edges lie outside: x = 639 is column 40, x = 640 is a miss. In the
    // centred picture a cell is 32 by 38.4, so the point 160 pixels across and 151 down from its
    // corner is column 160 / 32 + 1 = 6 and row 4, as 151 / 38.4 is 3.9.
    const Case cases[] = {
        {&exact, 40, 0, 0, true, 1, 1},
        {&exact, 40, 15, 18, true, 1, 1},
        {&exact, 40, 16, 20, true, 2, 2},
        {&exact, 40, 639, 479, true, 40, 25},
        {&exact, 80, 639, 479, true, 80, 25},
        {&exact, 80, 8, 0, true, 2, 1},
        {&exact, 40, 640, 10, false, 0, 0},
        {&exact, 40, 10, 480, false, 0, 0},
        {&centred, 40, 159, 100, false, 0, 0},
        {&centred, 40, 160, 60, true, 1, 1},
        {&centred, 40, 160 + 32 * 5, 60 + 38 * 3 + 37, true, 6, 4},
        {&centred, 40, 1439, 1019, true, 40, 25},
        {&centred, 40, 1440, 500, false, 0, 0},
        {&centred, 40, 500, 59, false, 0, 0},
    };
    for (const Case& c : cases) {
        int col = 0;
        int row = 0;
        ASSERT_EQ(sdl::cellOfPoint(*c.picture, c.cols, c.x, c.y, col, row), c.on)
            << c.x << "," << c.y;
        if (c.on) {
            EXPECT_EQ(std::make_pair(col, row), std::make_pair(c.col, c.row)) << c.x << "," << c.y;
        }
    }
}

}  // namespace
