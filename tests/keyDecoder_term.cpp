// The terminal input decoder: typed bytes and escape sequences to PC keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/keyDecoder.h"

namespace {

using term::Input;
using term::KeyDecoder;
using term::KeyKind;

// One decoded key as text, for readable expectations: "72+" press, "72=" repeat,
// "72-" release, then "/ch" for the menu's character; "^C" for Ctrl-C; replies
// as "flags:N", "da", "sync:N".
std::string describe(const Input& in) {
    // Each reply and click returns from inside the switch; only a key breaks out of it, so the key
    // fields below are read for keys alone. There is no default, so a type added to Input without
    // a case here would be printed as a key.
    switch (in.type) {
    case Input::keyboardFlags: return "flags:" + std::to_string(in.value);
    case Input::deviceAttributes: return "da";
    case Input::syncMode: return "sync:" + std::to_string(in.value);
    case Input::click: {
        // Whatever is neither a press nor a drag prints as "pick:", so a further ClickKind needs
        // its own branch to be told apart.
        const char* kind = in.clickKind == platform::ClickKind::press  ? "click:"
                           : in.clickKind == platform::ClickKind::drag ? "drag:"
                                                                       : "pick:";
        // kind is a bare char pointer; the std::string to its right makes this a join and not
        // pointer arithmetic.
        return kind + std::to_string(in.x) + "," + std::to_string(in.y);
    }
    case Input::key: break;
    }
    // Tested ahead of the scan code, so an expectation of "^C" or "^Z" checks neither the scan,
    // the kind nor the character that came with it.
    if (in.ctrlC) return "^C";
    if (in.ctrlZ) return "^Z";
    const char kind = in.kind == KeyKind::press ? '+' : in.kind == KeyKind::repeat ? '=' : '-';
    // The character is printed as its number, which keeps keys of one scan code apart: keypad 8 is
    // "72+/56", the Up arrow "72+/0".
    return std::to_string(in.scan) + kind + "/" + std::to_string(in.ch);
}

// Feeds the chunks 1 ms apart, then lets time run on by afterUs.
std::vector<std::string> decode(const std::vector<std::string>& chunks, int64_t afterUs = 0) {
    // A new decoder for each call, so a half-read sequence or an open paste in one row cannot
    // reach the next.
    KeyDecoder d;
    std::vector<std::string> got;
    int64_t t = 1'000'000;
    Input in;
    for (const auto& chunk : chunks) {
        // All bytes of a chunk carry the same time, as if they came from one read.
        for (char c : chunk) d.feed(static_cast<uint8_t>(c), t);
        while (d.next(in)) got.push_back(describe(in));
        // Times are in microseconds. The rows split across reads count on parts 1 ms apart still
        // being joined into one sequence.
        t += 1000;
    }
    // The only poll, so input that waits for time to pass is settled here. t is already 1 ms past
    // the last chunk: one chunk at 1'000'000 with afterUs 60'000 is polled at 1'061'000.
    d.poll(t + afterUs);
    while (d.next(in)) got.push_back(describe(in));
    return got;
}

using Keys = std::vector<std::string>;

// The unnamed namespace matters here: keyLinger_term.cpp has a different Case of its own.
struct Case {
    const char* name;
    // One string per read. A hex escape in a literal takes in every hex digit after it, so an ESC
    // followed by a letter from a to f or by a digit has to be written as two adjoining literals.
    std::vector<std::string> chunks;
    // The events of all chunks in order, compared as a whole: a surplus event fails the row too,
    // and an empty list demands silence.
    Keys expected;
};

// Legacy bytes as a terminal without the keyboard protocol sends them.
const Case legacyCases[] = {
    {"lower letter", {"k"}, {"37+/107"}},
    {"upper letter", {"K"}, {"37+/75"}},
    {"first and last letters of each row",
     {"qpalzm"},
     {"16+/113", "25+/112", "30+/97", "38+/108", "44+/122", "50+/109"}},
    {"digits", {"1", "9", "0"}, {"2+/49", "10+/57", "11+/48"}},
    {"space", {" "}, {"57+/32"}},
    {"carriage return is Enter", {"\r"}, {"28+/13"}},
    {"line feed is Enter", {"\n"}, {"28+/13"}},
    {"delete byte is Backspace", {"\x7f"}, {"14+/8"}},
    {"CSI arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {"72+/0", "80+/0", "77+/0", "75+/0"}},
    {"SS3 arrows", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {"72+/0", "80+/0", "77+/0", "75+/0"}},
    {"application keypad digits are the keypad's keys",
     {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt", "\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"},
     {"82+/48", "79+/49", "80+/50", "81+/51", "75+/52", "76+/53", "77+/54", "71+/55", "72+/56",
      "73+/57"}},
    {"application keypad point, operators and Enter",
     {"\x1bOn\x1bOo\x1bOj\x1bOm\x1bOk\x1bOM"},
     {"83+/46", "53+/47", "55+/42", "74+/45", "78+/43", "28+/13"}},
    {"keypad 6 is told from the main row's 6", {"6\x1bOv"}, {"7+/54", "77+/54"}},
    {"a modifier inside an SS3 sequence", {"\x1bO5v\x1bO2C"}, {"77+/54", "77+/0"}},
    {"an SS3 keypad key split across reads", {"\x1bO", "v"}, {"77+/54"}},
    {"Delete", {"\x1b[3~"}, {"83+/0"}},
    {"F10", {"\x1b[21~"}, {"68+/0"}},
    {"F1 by SS3 and on the Linux console", {"\x1bOP", "\x1b[[A"}, {"59+/0", "59+/0"}},
    {"modified arrow is still the arrow", {"\x1b[1;5C"}, {"77+/0"}},
    {"sequence split across reads", {"\x1b", "[", "2", "1~"}, {"68+/0"}},
    {"arrow split after ESC", {"\x1b", "[C"}, {"77+/0"}},
    {"Ctrl-C byte", {"\x03"}, {"^C"}},
    {"Ctrl-Z byte", {"\x1a"}, {"^Z"}},
    {"lone Esc after the timeout", {"\x1b"}, {"1+/27"}},
    {"Esc twice", {"\x1b\x1b"}, {"1+/27", "1+/27"}},
    {"Esc then an arrow", {"\x1b", "\x1b[A"}, {"1+/27", "72+/0"}},
    {"Alt and a letter is the letter", {"\x1bx"}, {"45+/120"}},
    {"unknown sequence is dropped", {"\x1b[99~x"}, {"45+/120"}},
    {"UTF-8 text is ignored", {"\xc3\xa9k"}, {"37+/107"}},
    {"bracketed paste is dropped", {"\x1b[200~k\x1b[C\x1b", "[201~x"}, {"45+/120"}},
    {"an Esc inside a paste does not end it", {"\x1b[200~\x1b\x1b[20k\x1b[201~x"}, {"45+/120"}},
};

// These bytes carry no releases, so every key expected here is a press. The 60 ms of quiet is what
// lets the lone Esc come out as a key.
TEST(KeyDecoderTerm, LegacyBytes) {
    for (const auto& c : legacyCases) EXPECT_EQ(decode(c.chunks, 60'000), c.expected) << c.name;
}

// Events of the progressive keyboard protocol, and the replies to our probes.
const Case protocolCases[] = {
    {"letter press, repeat, release",
     {"\x1b[107u", "\x1b[107;1:2u", "\x1b[107;1:3u"},
     {"37+/107", "37=/107", "37-/107"}},
    {"press written with its event", {"\x1b[107;1:1u"}, {"37+/107"}},
    {"Esc press and release", {"\x1b[27u", "\x1b[27;1:3u"}, {"1+/27", "1-/27"}},
    {"Space and Enter", {"\x1b[32u", "\x1b[13u"}, {"57+/32", "28+/13"}},
    {"arrow press forms", {"\x1b[C", "\x1b[1;1C", "\x1b[1;1:1C"}, {"77+/0", "77+/0", "77+/0"}},
    {"arrow repeat and release", {"\x1b[1;1:2C", "\x1b[1;1:3C"}, {"77=/0", "77-/0"}},
    {"Delete release", {"\x1b[3;1:3~"}, {"83-/0"}},
    {"shifted letter from its shifted code", {"\x1b[107:75;2u"}, {"37+/75"}},
    {"shifted letter without its shifted code", {"\x1b[107;2u"}, {"37+/75"}},
    {"upper-case code folded to its key", {"\x1b[75;2u"}, {"37+/75"}},
    {"shifted digit", {"\x1b[49;2u"}, {"2+/33"}},
    {"caps lock bit makes a capital", {"\x1b[107;65u"}, {"37+/75"}},
    {"num lock bit changes nothing", {"\x1b[1;129:3C"}, {"77-/0"}},
    {"both lock bits on a release", {"\x1b[32;193:3u"}, {"57-/32"}},
    {"Ctrl-C as an event", {"\x1b[99;5u"}, {"^C"}},
    {"Ctrl-C with num lock", {"\x1b[99;133u"}, {"^C"}},
    {"Ctrl-Z as an event", {"\x1b[122;5u"}, {"^Z"}},
    {"left shift", {"\x1b[57441;2u", "\x1b[57441;1:3u"}, {"42+/0", "42-/0"}},
    {"event split across reads", {"\x1b[1", ";1:", "3C"}, {"77-/0"}},
    {"keyboard flags reply", {"\x1b[?0u"}, {"flags:0"}},
    {"device attributes reply", {"\x1b[?62;22c"}, {"da"}},
    {"synchronized output reply", {"\x1b[?2026;2$y"}, {"sync:2"}},
    {"late reply between key events",
     {"\x1b[107u\x1b[?15u\x1b[107;1:3u"},
     {"37+/107", "flags:15", "37-/107"}},
    {"secondary attributes reply is swallowed",
     {"\x1b[>1;4000;0c"
      "k"},
     {"37+/107"}},
    {"keypad Enter is Enter", {"\x1b[57414u"}, {"28+/13"}},
    {"keypad 4 with Num Lock is the digit", {"\x1b[57403;129u"}, {"75+/52"}},
    {"keypad 4 without Num Lock is Left", {"\x1b[57403u"}, {"75+/0"}},
    {"keypad point with Num Lock", {"\x1b[57409;129u"}, {"83+/46"}},
    {"keypad point without Num Lock is Delete", {"\x1b[57409u"}, {"83+/0"}},
    {"keypad operators",
     {"\x1b[57411u", "\x1b[57412u", "\x1b[57413u", "\x1b[57410u"},
     {"55+/42", "74+/45", "78+/43", "53+/47"}},
    {"Alt and a letter has no character", {"\x1b[97;3u"}, {"30+/0"}},
    {"Alt and a digit with Num Lock", {"\x1b[49;131u"}, {"2+/0"}},
};

// The number after the semicolon is one more than the sum of the modifier bits: 5 is 1 + 4 for
// Ctrl, 133 is 1 + 4 + 128 with num lock added, 193 is 1 + 64 + 128 for both locks. After the
// colon comes the event: 1 press, 2 repeat, 3 release. So "107;1:3u" is k let go with no modifier,
// "37-/107".
TEST(KeyDecoderTerm, ProtocolEvents) {
    for (const auto& c : protocolCases) EXPECT_EQ(decode(c.chunks, 60'000), c.expected) << c.name;
}

// Mouse reports: a press of the main button is a click at the terminal's column
// and row, a move with it held a drag, a press of the right one a pick; their
// releases, the middle button, the wheel and other moves are nothing, and no
// byte of a report becomes a key.
const Case mouseCases[] = {
    {"press in the SGR form", {"\x1b[<0;12;7M"}, {"click:12,7"}},
    {"release in the SGR form is nothing", {"\x1b[<0;12;7m"}, {}},
    {"press with Shift, Alt and Ctrl",
     {"\x1b[<4;1;1M\x1b[<8;2;1M\x1b[<16;3;1M"},
     {"click:1,1", "click:2,1", "click:3,1"}},
    {"the middle button is nothing, the right one picks",
     {"\x1b[<1;5;5M\x1b[<2;5;5M"},
     {"pick:5,5"}},
    {"a move with the main button held drags",
     {"\x1b[<32;5;5M\x1b[<36;6;5M"},
     {"drag:5,5", "drag:6,5"}},
    {"a move with no button or another held is nothing", {"\x1b[<35;5;5M\x1b[<34;5;5M"}, {}},
    {"the wheel", {"\x1b[<64;5;5M\x1b[<65;5;5M"}, {}},
    {"far columns", {"\x1b[<0;300;99M"}, {"click:300,99"}},
    {"a report split across reads", {"\x1b[<0;1", "2;7", "M"}, {"click:12,7"}},
    {"between keys", {"k\x1b[<0;3;4Mx"}, {"37+/107", "click:3,4", "45+/120"}},
    {"press and release in the old form", {"\x1b[M +'\x1b[M#+'"}, {"click:11,7"}},
    {"old form: right button, then a key", {"\x1b[M\"!!k"}, {"pick:1,1", "37+/107"}},
    {"old form: a drag, a release", {"\x1b[M@!!\x1b[M#!!"}, {"drag:1,1"}},
    {"old form cut short is dropped", {"\x1b[M "}, {}},
};

// The old form sends button, column and row as single bytes, each raised by 32. In "\x1b[M +'" the
// space (32) is button 0, '+' (43) column 11 and the apostrophe (39) row 7, hence "click:11,7";
// '#' (35) is 3, a release, and '@' (64) is 32, a drag.
TEST(KeyDecoderTerm, MouseReports) {
    // The quiet time also serves the report cut short: its space must not turn up as the Space key
    // once the wait is over.
    for (const auto& c : mouseCases) EXPECT_EQ(decode(c.chunks, 60'000), c.expected) << c.name;
}

TEST(KeyDecoderTerm, LoneEscWaitsForItsTimeout) {
    KeyDecoder d;
    Input in;
    d.feed(0x1B, 0);
    // One microsecond short of the limit; the poll at the limit itself must already give the key.
    d.poll(KeyDecoder::escTimeoutUs - 1);
    EXPECT_FALSE(d.next(in)) << "still possibly the start of a sequence";
    // The deadline is a point in time, not a span; it equals the timeout only because the ESC was
    // fed at 0.
    EXPECT_EQ(d.deadline(), KeyDecoder::escTimeoutUs);
    d.poll(KeyDecoder::escTimeoutUs);
    ASSERT_TRUE(d.next(in));
    EXPECT_EQ(describe(in), "1+/27");
    // INT64_MAX stands for nothing pending.
    EXPECT_EQ(d.deadline(), INT64_MAX);
}

TEST(KeyDecoderTerm, SequenceCutByTheTimeoutIsDropped) {
    KeyDecoder d;
    Input in;
    // All of a Right arrow but its final letter.
    for (char c : std::string("\x1b[1;1")) d.feed(static_cast<uint8_t>(c), 0);
    // Unlike a lone ESC, a sequence already begun gives no Esc key when its time runs out, nor are
    // its digits typed.
    d.poll(KeyDecoder::escTimeoutUs);
    EXPECT_FALSE(d.next(in));
    // What arrives after the cut is plain text again: the C key, not Right.
    d.feed('C', KeyDecoder::escTimeoutUs + 1);
    ASSERT_TRUE(d.next(in));
    // Had the cut sequence been kept, the C would have completed it as "77+/0".
    EXPECT_EQ(describe(in), "46+/67");
}

// Which events only the keyboard protocol writes, which look the same without
// it, and which never come from it.
TEST(KeyDecoderTerm, FormOfEachEvent) {
    // A modifier alone leaves an arrow bare, as in "1;5C"; an event number makes it coded, even
    // the 1 of a plain press. A sequence ending in u is coded without one.
    const struct {
        const char* bytes;
        term::KeyForm form;
    } cases[] = {
        {"k", term::KeyForm::plain},           {"\x1bOC", term::KeyForm::plain},
        {"\r", term::KeyForm::plain},          {"\x1b[C", term::KeyForm::bare},
        {"\x1b[1;5C", term::KeyForm::bare},    {"\x1b[3~", term::KeyForm::bare},
        {"\x1b[1;1:1C", term::KeyForm::coded}, {"\x1b[1;1:3C", term::KeyForm::coded},
        {"\x1b[107u", term::KeyForm::coded},   {"\x1b[3;1:2~", term::KeyForm::coded},
    };
    for (const auto& c : cases) {
        KeyDecoder d;
        // No poll follows, so each row must be complete with its last byte; a lone ESC could not
        // be tested here.
        for (const char* b = c.bytes; *b; ++b) d.feed(static_cast<uint8_t>(*b), 0);
        Input in;
        // A failure here leaves the whole test, as in would hold nothing to compare. PrintToString
        // escapes the ESC byte, so the message does not steer the terminal it is shown on.
        ASSERT_TRUE(d.next(in)) << ::testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(in.form, c.form) << ::testing::PrintToString(std::string(c.bytes));
    }
}

// A paste whose end never comes gives the keys back after a quiet moment.
TEST(KeyDecoderTerm, PasteWithoutItsEndEndsWhenInputPauses) {
    KeyDecoder d;
    Input in;
    for (char c : std::string("\x1b[200~kk")) d.feed(static_cast<uint8_t>(c), 0);
    EXPECT_FALSE(d.next(in));
    EXPECT_EQ(d.deadline(), KeyDecoder::pasteTimeoutUs);
    // Still inside the quiet time counted from the bytes at 0, so this k belongs to the paste.
    d.feed('k', KeyDecoder::pasteTimeoutUs - 1);
    EXPECT_FALSE(d.next(in)) << "still the paste";
    // The last k came at one timeout less 1 us, so this poll is one timeout plus 1 us after it.
    d.poll(2 * KeyDecoder::pasteTimeoutUs);
    d.feed('x', 2 * KeyDecoder::pasteTimeoutUs);
    ASSERT_TRUE(d.next(in));
    // The x is the first event out, so the three k's were dropped and not merely held back.
    EXPECT_EQ(describe(in), "45+/120");
}

}  // namespace
