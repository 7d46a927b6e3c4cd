// The key-script format: its key names, its lines read and written.
#include "platform/keyScript.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

// One row serves both directions: names are looked up when a script is read, and scan codes or
// menu characters when a line is written, so a written name reads back as the same key.
struct KeyName {
    uint8_t scan;      // set 1
    const char* name;  // as written; read in any case
    uint8_t menuChar;  // what the menu's key read gives for it; 0: a 0 and the scan code
};

// The keys a script knows by name. Letters and digits give the menu themselves,
// as typed.
constexpr KeyName keyNames[] = {
    {1, "Esc", 27},  {57, "Space", 32}, {28, "Enter", 13}, {72, "Up", 0},  {80, "Down", 0},
    {75, "Left", 0}, {77, "Right", 0},  {83, "Delete", 0}, {68, "F10", 0}, {11, "0", 0},
    {2, "1", 0},     {3, "2", 0},       {4, "3", 0},       {5, "4", 0},    {6, "5", 0},
    {7, "6", 0},     {8, "7", 0},       {9, "8", 0},       {10, "9", 0},   {30, "A", 0},
    {48, "B", 0},    {46, "C", 0},      {32, "D", 0},      {18, "E", 0},   {33, "F", 0},
    {34, "G", 0},    {35, "H", 0},      {23, "I", 0},      {36, "J", 0},   {37, "K", 0},
    {38, "L", 0},    {50, "M", 0},      {49, "N", 0},      {24, "O", 0},   {25, "P", 0},
    {16, "Q", 0},    {19, "R", 0},      {31, "S", 0},      {20, "T", 0},   {22, "U", 0},
    {47, "V", 0},    {17, "W", 0},      {45, "X", 0},      {21, "Y", 0},   {44, "Z", 0},
};

// The cast matters because isalnum is undefined for negative values other than EOF, which a signed
// char can hold.
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// a has no terminator, so its length bounds the loop, while b ends at its 0 byte.
bool equalsNoCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both must end together: F1 against F10 stops at i = 2 with '0' left in b, so it does not
    // match.
    return i == a.size() && b[i] == '\0';
}

const KeyName* findNamed(std::string_view name) {
    for (const auto& k : keyNames)
        if (equalsNoCase(name, k.name)) return &k;
    return nullptr;
}

// Expects the code without the break bit; formatKeyLine masks it off first.
const KeyName* findScan(uint8_t scan) {
    for (const auto& k : keyNames)
        if (k.scan == scan) return &k;
    return nullptr;
}

// Takes exactly four characters: 0x1E gives 30, while 0x5 gives -1.
int parseHexByte(std::string_view s) {
    if (s.size() != 4 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return -1;
    unsigned v = 0;
    auto [ptr, ec] = std::from_chars(s.data() + 2, s.data() + 4, v, 16);
    // from_chars stops quietly at the first character that is no hex digit, so without the pointer
    // test 0x1G would pass as 1.
    if (ec != std::errc() || ptr != s.data() + 4) return -1;
    return static_cast<int>(v);
}

// Rejects trailing characters, overflow and negative numbers. tick may already be overwritten when
// the result is false, as with -5.
bool parseTick(std::string_view s, int32_t& tick) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), tick);
    return ec == std::errc() && ptr == s.data() + s.size() && tick >= 0;
}

// The words are views into line, so they last only as long as its text. A carriage return counts
// as space, so scripts with CRLF line ends parse too.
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
    // Comes before the table, where letters and digits have menuChar 0 and would give a scan code
    // pair. The case is kept: l gives 108, L gives 76.
    if (name.size() == 1 && isAlnum(name[0])) {
        out.push_back(static_cast<uint8_t>(name[0]));
        return true;
    }
    if (const KeyName* k = findNamed(name)) {
        if (k->menuChar) {
            out.push_back(k->menuChar);
        } else {
            // Two reads for one key: Up gives 0, then 72.
            out.push_back(0);
            out.push_back(k->scan);
        }
        return true;
    }
    // Here the hex number is the character itself, while in a tick line it is a scan code.
    int hex = parseHexByte(name);
    if (hex < 0) return false;
    out.push_back(static_cast<uint8_t>(hex));
    return true;
}

}  // namespace

// Names come first, so the digit 5 is the key with scan code 6, not the number 5.
int scanCodeOfKey(std::string_view name) {
    if (const KeyName* k = findNamed(name)) return k->scan;
    return parseHexByte(name);
}

// Adds to script without clearing it, and on failure the lines before the bad one stay in it.
// Events keep the order of the text; ticks are not checked to be rising.
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        // Cutting at the hash before splitting lets a comment follow a command, and makes a
        // comment line count as blank.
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
            // A later end line replaces an earlier one.
            if (w.size() != 2 || !parseTick(w[1], script.endTick))
                return fail("expected: end TICK");
        } else {
            int32_t tick = 0;
            if (w.size() != 3 || !parseTick(w[0], tick))
                return fail("expected: TICK KEY down|up, menu KEY or end TICK");
            int scan = scanCodeOfKey(w[1]);
            if (scan < 0) return fail("unknown key '" + std::string(w[1]) + "'");
            // A release is the same code with the top bit set: Right is 77 down and 205 up.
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

// Only lines that start with a number survive, so menu lines are dropped as well. With offset 100,
// "12 Right down" becomes "112 Right down".
std::string shiftedScript(std::string_view script, int32_t offset) {
    std::string out;
    size_t pos = 0;
    while (pos < script.size()) {
        size_t end = script.find('\n', pos);
        if (end == std::string_view::npos) end = script.size();
        const std::string_view line = script.substr(pos, end - pos);
        // Without a final line end this is one past the size, which the loop test handles.
        pos = end + 1;
        if (line.empty() || line[0] == '#' || line.substr(0, 3) == "end") continue;
        const size_t space = line.find(' ');
        int32_t tick = 0;
        if (space == std::string_view::npos ||
            std::from_chars(line.data(), line.data() + space, tick).ec != std::errc())
            continue;
        out += std::to_string(tick + offset);
        out += line.substr(space);
        out += '\n';
    }
    return out;
}

// Other lines are copied as they stand, comments included, and a last line without a line end gets
// one.
std::string scriptEndingAt(std::string_view script, int32_t endTick) {
    std::string out;
    size_t pos = 0;
    while (pos < script.size()) {
        size_t end = script.find('\n', pos);
        if (end == std::string_view::npos) end = script.size();
        const std::string_view line = script.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, 4) == "end ") continue;
        out += line;
        out += '\n';
    }
    char last[32];
    formatEndLine(endTick, last, sizeof last);
    return out + last;
}

// Undoes the parser's encoding: byte 205 splits into scan 77 and the break bit, giving "Right up".
// size must be positive, and snprintf cuts a line that does not fit.
void formatKeyLine(int32_t tick, uint8_t byte, char* out, int size) {
    const size_t n = static_cast<size_t>(size);
    const uint8_t scan = byte & 0x7F;
    const char* action = byte & 0x80 ? "up" : "down";
    if (const KeyName* k = findScan(scan))
        std::snprintf(out, n, "%d %s %s\n", static_cast<int>(tick), k->name, action);
    else
        std::snprintf(out, n, "%d 0x%02X %s\n", static_cast<int>(tick), scan, action);
}

void formatMenuLine(uint8_t c, char* out, int size) {
    const size_t n = static_cast<size_t>(size);
    // The limit keeps bytes from 0x80 up out of the letter test, whatever the locale says of them.
    if (c < 0x80 && isAlnum(static_cast<char>(c))) {
        std::snprintf(out, n, "menu %c\n", c);
        return;
    }
    for (const auto& k : keyNames) {
        // The first test keeps c = 0 from matching a key such as Up, whose menuChar of 0 means
        // none. The pair 0, 72 is thus written as "menu 0x00" and "menu H", which read back as the
        // same two bytes.
        if (k.menuChar && k.menuChar == c) {
            std::snprintf(out, n, "menu %s\n", k.name);
            return;
        }
    }
    std::snprintf(out, n, "menu 0x%02X\n", c);
}

void formatEndLine(int32_t tick, char* out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "end %d\n", static_cast<int>(tick));
}
