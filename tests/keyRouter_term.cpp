// The terminal's decoded keys to the handler's makes and breaks, or to the
// menu's characters: the protocol's own events passed on, guessed forms made
// taps, Ctrl-C and Ctrl-Z turned into what the machine must do.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "platform/term/keyRouter.h"

namespace {

using term::Input;
using term::KeyForm;
using term::KeyKind;
using term::KeyRouter;

constexpr uint8_t right = 77;
constexpr uint8_t up(uint8_t scan) { return scan | 0x80; }

// What came out, and when: a byte for the handler, a character for the menu,
// or an action for the machine.
struct Out {
    int ms;
    char to;  // 'b' byte, 'c' character, 'q' quit, 's' stop
    int value;
    bool operator==(const Out&) const = default;
};
[[maybe_unused]] void PrintTo(const Out& o, std::ostream* os) {
    *os << o.to << o.value << "@" << o.ms;
}

struct Step {
    int ms;
    Input in;
};

Input key(uint8_t scan, uint8_t ch, KeyKind kind = KeyKind::press, KeyForm form = KeyForm::plain) {
    Input in;
    in.scan = scan;
    in.ch = ch;
    in.kind = kind;
    in.form = form;
    return in;
}
Input coded(uint8_t scan, KeyKind kind) { return key(scan, 0, kind, KeyForm::coded); }
Input bare(uint8_t scan, KeyKind kind) { return key(scan, 0, kind, KeyForm::bare); }
Input ctrlC(KeyKind kind) {
    Input in = key(46, 3, kind);
    in.ctrlC = true;
    return in;
}
Input ctrlZ(KeyKind kind) {
    Input in = key(44, 26, kind);
    in.ctrlZ = true;
    return in;
}

std::vector<Out>* outs = nullptr;
int nowMs = 0;
void toHandler(uint8_t b) { outs->push_back({nowMs, 'b', b}); }
void toMenu(uint8_t c) { outs->push_back({nowMs, 'c', c}); }

struct Case {
    const char* name;
    bool hooked;    // a handler takes the bytes
    bool protocol;  // the terminal speaks the keyboard protocol
    std::vector<Step> steps;
    std::vector<Out> expected;
};
[[maybe_unused]] void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Plays the steps and moves the clock by 1 ms up to 1 s, letting the inferred
// breaks fall due while a handler is hooked, as the machine does.
std::vector<Out> play(const Case& c) {
    KeyRouter router;
    std::vector<Out> got;
    outs = &got;
    const KeyRouter::Outputs out{c.hooked ? toHandler : nullptr, toMenu};
    size_t next = 0;
    for (nowMs = 0; nowMs <= 1000; ++nowMs) {
        const int64_t us = int64_t{nowMs} * 1000;
        for (; next < c.steps.size() && c.steps[next].ms == nowMs; ++next) {
            const KeyRouter::Action a = router.route(c.steps[next].in, c.protocol, us, out);
            if (a == KeyRouter::Action::quit) got.push_back({nowMs, 'q', 0});
            if (a == KeyRouter::Action::stop) got.push_back({nowMs, 's', 0});
        }
        if (c.hooked) router.expire(us, out);
    }
    outs = nullptr;
    return got;
}

const Case cases[] = {
    // The menu: a key's character, or 0 and the scan code; releases and shifts
    // alone type nothing; a repeat types again.
    {"menu character",
     false,
     false,
     {{0, key(30, 'a')}, {10, key(30, 'a', KeyKind::repeat)}, {20, key(30, 'a', KeyKind::release)}},
     {{0, 'c', 'a'}, {10, 'c', 'a'}}},
    {"menu key without a character",
     false,
     true,
     {{0, coded(72, KeyKind::press)}, {50, coded(72, KeyKind::release)}},
     {{0, 'c', 0}, {0, 'c', 72}}},
    {"menu shift and locks alone",
     false,
     true,
     {{0, coded(42, KeyKind::press)},
      {1, coded(29, KeyKind::press)},
      {2, coded(58, KeyKind::press)},
      {3, coded(69, KeyKind::press)},
      {4, key(42, 'A')}},
     {{4, 'c', 'A'}}},
    // Ctrl-C ends the program on its press or repeat, in play or in the menu; a
    // release is C's break like any other.
    {"ctrl c in the menu", false, false, {{5, ctrlC(KeyKind::press)}}, {{5, 'q', 0}}},
    {"ctrl c in play",
     true,
     true,
     {{5, ctrlC(KeyKind::release)}, {6, ctrlC(KeyKind::repeat)}},
     {{5, 'b', up(46)}, {6, 'q', 0}}},
    // Ctrl-Z stops the job once, on its press; nothing of it reaches the game.
    {"ctrl z",
     true,
     true,
     {{5, ctrlZ(KeyKind::press)}, {6, ctrlZ(KeyKind::repeat)}, {7, ctrlZ(KeyKind::release)}},
     {{5, 's', 0}}},
    // Without the protocol a typed key is a tap; a release (none should come)
    // is no second break.
    {"fallback tap",
     true,
     false,
     {{0, key(right, 0)}, {50, key(right, 0, KeyKind::release)}},
     {{0, 'b', right}, {200, 'b', up(right)}}},
    // The protocol's own events go out as they come, and no break is inferred.
    {"protocol press and release",
     true,
     true,
     {{0, coded(right, KeyKind::press)},
      {20, coded(right, KeyKind::repeat)},
      {300, coded(right, KeyKind::release)}},
     {{0, 'b', right}, {20, 'b', right}, {300, 'b', up(right)}}},
    // A plain form never comes from the protocol: a tap, even there.
    {"protocol plain byte is a tap",
     true,
     true,
     {{0, key(right, 0)}},
     {{0, 'b', right}, {200, 'b', up(right)}}},
    // A bare press is a tap until the terminal follows one with its own event.
    {"protocol bare press never followed",
     true,
     true,
     {{0, bare(right, KeyKind::press)}},
     {{0, 'b', right}, {200, 'b', up(right)}}},
    // Once confirmed, a bare press is held until its own release, past a tap's
    // linger.
    {"protocol bare press confirmed",
     true,
     true,
     {{0, bare(right, KeyKind::press)},
      {100, coded(right, KeyKind::release)},
      {300, bare(right, KeyKind::press)},
      {700, bare(right, KeyKind::release)}},
     {{0, 'b', right}, {100, 'b', up(right)}, {300, 'b', right}, {700, 'b', up(right)}}},
    // Only a coded event after a bare press of the same key confirms: another
    // key's coded event leaves bare presses taps.
    {"protocol bare press not confirmed by another key",
     true,
     true,
     {{0, coded(57, KeyKind::press)},
      {10, coded(57, KeyKind::release)},
      {300, bare(right, KeyKind::press)}},
     {{0, 'b', 57}, {10, 'b', up(57)}, {300, 'b', right}, {500, 'b', up(right)}}},
    // The protocol's release of a key tapped in a guessed form ends its linger.
    {"protocol release ends a tap",
     true,
     true,
     {{0, key(right, 0)}, {50, coded(right, KeyKind::release)}},
     {{0, 'b', right}, {50, 'b', up(right)}}},
};

class KeyRouterTerm : public ::testing::TestWithParam<Case> {};

TEST_P(KeyRouterTerm, RoutesEachKey) {
    const Case& c = GetParam();
    EXPECT_EQ(play(c), c.expected);
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.name; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyRouterTerm, ::testing::ValuesIn(cases), nameOf);

// A new handler forgets the breaks still to be inferred: they belonged to the
// old one.
TEST(KeyRouterTerm, ClearForgetsLingeringKeys) {
    KeyRouter router;
    std::vector<Out> got;
    outs = &got;
    nowMs = 0;
    const KeyRouter::Outputs out{toHandler, toMenu};
    EXPECT_EQ(router.deadline(), INT64_MAX);
    router.route(key(right, 0), false, 0, out);
    EXPECT_EQ(router.deadline(), 200'000);
    router.clear();
    EXPECT_EQ(router.deadline(), INT64_MAX);
    router.expire(1'000'000, out);
    outs = nullptr;
    EXPECT_EQ(got, (std::vector<Out>{{0, 'b', right}}));
}

}  // namespace
