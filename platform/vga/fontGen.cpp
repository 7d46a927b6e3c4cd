// fontGen: the code page 437 glyphs for the VGA picture, taken from PSF console
// fonts through their Unicode tables.
//
//   fontGen OUT.cpp FONT.psf...
//
// Fonts come in order of preference (uncompressed, PSF1 or PSF2, 8 x 16). Each
// code takes the glyph of the first font that maps its character; where no font
// maps it, the same shape under a second character is taken (► and ◄ stand in
// the VGA fonts as U+25B6 and U+25C0). A code that no font can give is an error,
// so a broken font set fails the build instead of drawing blanks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

struct Font {
    std::string name;
    std::vector<uint8_t> glyphs;               // 16 bytes a glyph
    std::vector<std::vector<uint32_t>> chars;  // the characters each glyph stands for
};

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// utf8Next
// One code point from UTF-8 at pos; 0xFFFFFFFF on a malformed sequence.
uint32_t utf8Next(const uint8_t* p, size_t end, size_t& pos) {
    uint8_t b = p[pos++];
    int more = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFFFFFF;
    uint32_t cp = more == 0 ? b : b & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if (pos >= end || (p[pos] & 0xC0) != 0x80) return 0xFFFFFFFF;
        cp = cp << 6 | (p[pos++] & 0x3F);
    }
    return cp;
}

bool fail(const std::string& why) {
    std::fprintf(stderr, "fontGen: %s\n", why.c_str());
    return false;
}

// readFont
// A PSF font with a Unicode table and glyphs of 8 x 16; sequences are skipped.
bool readFont(const std::string& path, Font& font) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    font.name = path.substr(path.find_last_of('/') + 1);
    size_t count = 0;
    size_t tableAt = 0;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        if (!(d[2] & 0x02)) return fail(path + ": no Unicode table");
        if (d[3] != 16) return fail(path + ": glyphs are not 16 lines high");
        count = d[2] & 0x01 ? 512 : 256;
        tableAt = 4 + count * 16;
        font.glyphs.assign(d.begin() + 4,
                           d.begin() + static_cast<long>(std::min(tableAt, d.size())));
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
        psf2 = true;
        const uint32_t header = le32(d, 8), flags = le32(d, 12), n = le32(d, 16);
        const uint32_t bytes = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
        if (!(flags & 1)) return fail(path + ": no Unicode table");
        if (height != 16 || width != 8 || bytes != 16)
            return fail(path + ": glyphs are not 8 x 16");
        count = n;
        tableAt = header + count * 16;
        if (tableAt <= d.size())
            font.glyphs.assign(d.begin() + header, d.begin() + static_cast<long>(tableAt));
    } else {
        return fail(path + ": not a PSF font");
    }
    if (tableAt > d.size()) return fail(path + ": cut short");
    font.chars.assign(count, {});
    size_t pos = tableAt;
    for (size_t g = 0; g < count && pos < d.size(); ++g) {
        bool sequence = false;
        while (pos < d.size()) {
            uint32_t cp;
            if (psf2) {
                if (d[pos] == 0xFF) {
                    ++pos;
                    break;
                }
                if (d[pos] == 0xFE) {
                    ++pos;
                    sequence = true;
                    continue;
                }
                cp = utf8Next(d.data(), d.size(), pos);
            } else {
                if (pos + 1 >= d.size()) {
                    pos = d.size();
                    break;
                }
                cp = d[pos] | d[pos + 1] << 8;
                pos += 2;
                if (cp == 0xFFFF) break;
                if (cp == 0xFFFE) {
                    sequence = true;
                    continue;
                }
            }
            if (!sequence && cp != 0xFFFFFFFF) font.chars[g].push_back(cp);
        }
    }
    return true;
}

// find
// The glyph that font gives character cp, or null.
const uint8_t* find(const Font& font, uint32_t cp) {
    for (size_t g = 0; g < font.chars.size(); ++g)
        for (uint32_t c : font.chars[g])
            if (c == cp) return &font.glyphs[g * 16];
    return nullptr;
}

uint32_t codePointOf(uint8_t code) {
    const char* s = platform::cp437ToUtf8(code);
    size_t pos = 0;
    return utf8Next(reinterpret_cast<const uint8_t*>(s), std::char_traits<char>::length(s), pos);
}

uint32_t standIn(uint32_t cp) {
    switch (cp) {
    case 0x25BA: return 0x25B6;  // ►
    case 0x25C4: return 0x25C0;  // ◄
    default: return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontGen OUT.cpp FONT.psf...\n");
        return 2;
    }
    std::vector<Font> fonts(static_cast<size_t>(argc - 2));
    for (int i = 2; i < argc; ++i)
        if (!readFont(argv[i], fonts[static_cast<size_t>(i - 2)])) return 1;

    std::string out =
        "// Generated by platform/vga/fontGen from the console fonts named below; do not edit.\n"
        "#include \"platform/vga/vgaPicture.h\"\n\n"
        "namespace vga {\n\nconst uint8_t glyphRows[256][16] = {\n";
    for (int code = 0; code < 256; ++code) {
        const uint32_t cp = codePointOf(static_cast<uint8_t>(code));
        const uint8_t* rows = nullptr;
        const Font* from = nullptr;
        uint32_t used = cp;
        for (uint32_t want : {cp, standIn(cp)}) {
            if (want == 0) continue;
            for (const Font& f : fonts)
                if ((rows = find(f, want))) {
                    from = &f;
                    used = want;
                    break;
                }
            if (rows) break;
        }
        if (!rows) {
            std::fprintf(stderr, "fontGen: no font has U+%04X (code 0x%02X)\n", cp, code);
            return 1;
        }
        char line[200];
        std::snprintf(line, sizeof line, "    {");
        out += line;
        for (int r = 0; r < 16; ++r) {
            std::snprintf(line, sizeof line, "0x%02X%s", rows[r], r < 15 ? ", " : "");
            out += line;
        }
        std::snprintf(line, sizeof line, "},  // 0x%02X U+%04X %s\n", code, used,
                      from->name.c_str());
        out += line;
    }
    out += "};\n\n}  // namespace vga\n";
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "fontGen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
