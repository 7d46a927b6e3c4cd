// Conversion between level files and glyph text.
#include "tools/level/levelText.h"

#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"
#include "tools/level/levelLines.h"

namespace levelTool {

namespace {

// The length of the UTF-8 sequence at pos and its code point; 0 when the bytes there
// are no valid sequence.
size_t decodeUtf8(std::string_view s, size_t pos, uint32_t& codePoint) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t b = byte(pos);
    // The lead byte tells the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4. A
    // continuation byte or anything from 0xF8 up matches none of them.
    size_t n = b < 0x80             ? 1
               : (b & 0xE0) == 0xC0 ? 2
               : (b & 0xF0) == 0xE0 ? 3
               : (b & 0xF8) == 0xF0 ? 4
                                    : 0;
    if (n == 0 || pos + n > s.size()) return 0;
    // The mask keeps the payload of the lead byte: 0x1F for n = 2, 0x0F for 3, 0x07 for 4. E2 90
    // 80 gives 2, then 2 << 6 | 0x10 = 0x90, then 0x90 << 6 | 0 = 0x2400.
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // The smallest code point that needs n bytes, so that a longer spelling than necessary is
    // refused: C0 80 would come to 0, below 0x80. Surrogates and values above 0x10FFFF are no
    // characters either.
    static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    codePoint = cp;
    return n;
}

// A character for a message: itself when it is printable, always its U+ number.
std::string describeCharacter(std::string_view s, size_t pos, size_t n, uint32_t cp) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(cp));
    // Control codes, those from 0x80 to 0x9F included, go out as the number alone, so that a
    // message cannot steer the terminal.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return number;
    std::string out = "'";
    out.append(s.substr(pos, n));
    out.append("' (");
    out.append(number);
    out.append(")");
    return out;
}

}  // namespace

// Each tile becomes its glyph, code 0 the null symbol; lines end in LF.
std::string levelToText(std::string_view bytes, Problems& problems) {
    std::string text;
    std::vector<LevelLine> lines = splitLevelLines(bytes);
    for (size_t y = 0; y < lines.size(); ++y) {
        std::string_view tiles = lines[y].tiles;
        for (size_t x = 0; x < tiles.size(); ++x) {
            uint8_t c = static_cast<uint8_t>(tiles[x]);
            // splitLevelLines cuts at every LF and takes one CR off the line end, so what is
            // refused here is a CR elsewhere in the line or a Ctrl-Z.
            if (!isTileCode(c)) {
                problems.add(static_cast<int>(y + 1), static_cast<int>(x + 1),
                             c == 13 ? "code 13 (CR) cannot be a tile and has no glyph"
                                     : "code 26 (Ctrl-Z) cannot be a tile and has no glyph");
            } else if (c == 0) {
                text += zeroGlyph;
            } else {
                text += platform::cp437ToUtf8(c);
            }
        }
        // A last line without a line end gets its LF too; an empty file gives an empty text.
        text += '\n';
    }
    return text;
}

// Each glyph becomes its tile; lines end in CR LF, the last one too.
std::string levelFromText(std::string_view text, Problems& problems) {
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());

    std::string bytes;
    int line = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t stop = lf == std::string_view::npos ? text.size() : lf;
        if (lf != std::string_view::npos && stop > start && text[stop - 1] == '\r') --stop;
        // Begins at 0, not at start, so that pos still counts from the start of text; ending at
        // stop keeps decodeUtf8 from reading into the line end.
        std::string_view row = text.substr(0, stop);
        int column = 1;
        for (size_t pos = start; pos < stop; ++column) {
            uint32_t cp = 0;
            size_t n = decodeUtf8(row, pos, cp);
            if (n == 0) {
                // room is asked directly rather than through add, so that no message is built once
                // 100 are shown. Ask it once per problem, as it also counts the ones left out.
                if (problems.room()) {
                    char message[64];
                    std::snprintf(message, sizeof message, "byte 0x%02X is not UTF-8 text",
                                  static_cast<unsigned>(static_cast<uint8_t>(row[pos])));
                    problems.shown.push_back({line, column, message});
                }
                // A bad byte takes one column, and decoding picks up again at the very next byte.
                ++pos;
                continue;
            }
            if (row.substr(pos, n) == zeroGlyph) {
                bytes += '\0';
                pos += n;
                continue;
            }
            // Printable ASCII is its own glyph; an ASCII control code is no glyph.
            size_t next = pos;
            int c = -1;
            if (n > 1) {
                c = platform::cp437FromUtf8(row, next);
            } else if (cp >= 0x20 && cp < 0x7F) {
                c = static_cast<int>(cp);
                next = pos + 1;
            }
            // c is still -1 for an ASCII control code. For a longer sequence the lookup must also
            // have moved next over exactly the n bytes decoded here.
            if (c < 0 || next != pos + n) {
                if (problems.room())
                    problems.shown.push_back(
                        {line, column, describeCharacter(row, pos, n, cp) + " is no tile glyph"});
            } else if (!isTileCode(static_cast<uint8_t>(c))) {
                // A real glyph, but of a code that cannot stand in a level line: U+2192, the right
                // arrow, is code 26.
                problems.add(line, column,
                             describeCharacter(row, pos, n, cp) + " is code " + std::to_string(c) +
                                 ", which cannot be a tile");
            } else {
                bytes += static_cast<char>(c);
            }
            pos += n;
        }
        bytes += "\r\n";
        if (lf == std::string_view::npos) break;
        start = lf + 1;
        ++line;
    }
    return bytes;
}

}  // namespace levelTool
