/*
 * Turns script text into timed key bytes, menu characters and an end tick. parseKeyScript cuts the
 * text into lines and words and passes key names to menuCodes for menu lines or to scanCodeOfKey
 * for timed ones; both share the table of named keys and fall back to a hex byte. shiftedScript
 * works on the raw text instead and gives back text with its ticks moved.
 */
#include "builds/demo/keyScript.h"

#include <cctype>
#include <charconv>

namespace {

// ch counts only where hasChar is set: esc gives the menu the one byte 27, up gives 0 and then 72.
struct NamedKey {
    const char* name;
    uint8_t scan;
    bool hasChar;  // gives a character code in the menu; otherwise 0 and the scan code
    uint8_t ch;
};

// Names must be in lower case, since equalsNoCase lowers only the script's side.
constexpr NamedKey namedKeys[] = {
    {"esc", 1, true, 27},    {"space", 57, true, 32},  {"enter", 28, true, 13},
    {"up", 72, false, 0},    {"down", 80, false, 0},   {"left", 75, false, 0},
    {"right", 77, false, 0}, {"delete", 83, false, 0}, {"f10", 68, false, 0},
};

// Scan codes of the letters a to z and of the digits 0 to 9, set 1.
constexpr uint8_t letterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr uint8_t digitScan[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Both texts must end together, so "en" does not match "enter". The view need not end in a null,
// hence the check against its size.
bool equalsNoCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && b[i] == '\0';
}

const NamedKey* findNamed(std::string_view name) {
    for (const auto& k : namedKeys)
        if (equalsNoCase(name, k.name)) return &k;
    return nullptr;
}

// Takes exactly 0x and two hex digits: 0x48 gives 72, while 0x4 and 0x4g give -1, which no byte
// can equal.
int parseHexByte(std::string_view s) {
    if (s.size() != 4 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return -1;
    unsigned v = 0;
    auto [ptr, ec] = std::from_chars(s.data() + 2, s.data() + 4, v, 16);
    if (ec != std::errc() || ptr != s.data() + 4) return -1;
    return static_cast<int>(v);
}

// The whole word must be a number that fits: "12a" and "-5" are refused. tick may have been
// overwritten even when the result is false.
bool parseTick(std::string_view s, int32_t& tick) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), tick);
    return ec == std::errc() && ptr == s.data() + s.size() && tick >= 0;
}

// The words are views into the caller's text and must not outlive it. A carriage return counts as
// space, so lines ending in CR LF parse alike.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The character codes that the menu's key read gives for a key; false if none.
bool menuCodes(std::string_view name, std::vector<uint8_t>& out) {
    // Case is kept here because the menu tells L from l; scanCodeOfKey folds it, as a key has one
    // scan code.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        out.push_back(static_cast<uint8_t>(name[0]));
        return true;
    }
    if (const NamedKey* k = findNamed(name)) {
        if (k->hasChar) {
            out.push_back(k->ch);
        } else {
            out.push_back(0);
            out.push_back(k->scan);
        }
        return true;
    }
    int hex = parseHexByte(name);
    if (hex < 0) return false;
    out.push_back(static_cast<uint8_t>(hex));
    return true;
}

}  // namespace

// Gives -1 for an unknown key. A single character is looked up only as a letter or digit; longer
// names go to the table, then to the hex form.
int scanCodeOfKey(std::string_view name) {
    if (name.size() == 1) {
        unsigned char c =
            static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(name[0])));
        if (c >= 'a' && c <= 'z') return letterScan[c - 'a'];
        if (c >= '0' && c <= '9') return digitScan[c - '0'];
        return -1;
    }
    if (const NamedKey* k = findNamed(name)) return k->scan;
    return parseHexByte(name);
}

// Stops at the first bad line with the earlier ones already in script, so a caller must not use
// script after false. Events are added in file order, not sorted by tick, and a later end line
// replaces an earlier one.
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        auto w = words(line);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (w[0] == "menu") {
            if (w.size() != 2) return fail("expected: menu KEY");
            if (!menuCodes(w[1], script.menuChars))
                return fail("unknown key '" + std::string(w[1]) + "'");
        } else if (w[0] == "end") {
            if (w.size() != 2 || !parseTick(w[1], script.endTick))
                return fail("expected: end TICK");
        } else {
            int32_t tick = 0;
            if (w.size() != 3 || !parseTick(w[0], tick))
                return fail("expected: TICK KEY down|up, menu KEY or end TICK");
            int scan = scanCodeOfKey(w[1]);
            if (scan < 0) return fail("unknown key '" + std::string(w[1]) + "'");
            // A release is the scan code with its top bit set, the bit keyISR tests: "a down"
            // sends 30, "a up" 158.
            if (w[2] == "down")
                script.events.push_back({tick, static_cast<uint8_t>(scan)});
            else if (w[2] == "up")
                script.events.push_back({tick, static_cast<uint8_t>(scan | 0x80)});
            else
                return fail("expected down or up, not '" + std::string(w[2]) + "'");
        }
    }
    return true;
}

// Keeps only lines that begin with a tick, so menu, end, comment and indented lines drop out. With
// offset 50, "100 a down" becomes "150 a down".
std::string shiftedScript(std::string_view script, int32_t offset) {
    std::string out;
    size_t pos = 0;
    while (pos < script.size()) {
        size_t end = script.find('\n', pos);
        if (end == std::string_view::npos) end = script.size();
        const std::string_view line = script.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#' || line.substr(0, 3) == "end") continue;
        const size_t space = line.find(' ');
        int32_t tick = 0;
        if (space == std::string_view::npos ||
            std::from_chars(line.data(), line.data() + space, tick).ec != std::errc())
            continue;
        out += std::to_string(tick + offset);
        // The rest is copied from the space on, so the key, the direction and a trailing comment
        // stay as written.
        out += line.substr(space);
        out += '\n';
    }
    return out;
}
