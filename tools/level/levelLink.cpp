// Level links: raw deflate (zlib with negative window bits) and base64url.
#include "tools/level/levelLink.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include <zlib.h>

namespace levelTool {

namespace {

// Packs a level's bytes into a page address and gets them back. On the way out, levelLink deflates
// the bytes, turns the result into base64url text and puts it after the page and "#level=". On the
// way in, levelFromLink finds that part, undoes the text, inflates it under the maxLinkedLevel
// limit and puts the outcome to linkedLevelProblem, the same test a caller must make before
// levelLink. A damaged link is reported by return value and problem text, while zlib failing to
// set up or to finish deflating throws std::runtime_error. No state is kept between calls.
constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view levelKey = "level=";
constexpr char startTile = 1;

// The place of c in alphabet is its 6-bit value: 'A' is 0, 'a' 26, '0' 52, '_' 63. Anything else,
// '=' too, gives -1.
int sextet(char c) {
    size_t i = alphabet.find(c);
    return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

// The same stream the page's CompressionStream('deflate-raw') writes: zlib's
// default level, a 32 KiB window, no header.
std::string deflateRaw(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: deflateInit2 failed");
    // deflateBound needs the initialised stream; room for its worst case lets the single deflate
    // call below finish.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Ended before r is looked at, so that the throw leaks no zlib state.
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw std::runtime_error("zlib: deflate did not finish");
    return out;
}

// Inflates a whole raw deflate stream into at most limit bytes. As the page's
// DecompressionStream does, a stream that stops short or has bytes after its end is
// damaged. 1 for too long, -1 for damaged, 0 for done.
int inflateRaw(std::string_view data, size_t limit, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("zlib: inflateInit2 failed");
    // One byte past the limit tells "too long" from "just fits".
    out.assign(limit + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int r = inflate(&z, Z_FINISH);
    size_t got = z.total_out;
    size_t left = z.avail_in;
    inflateEnd(&z);
    out.resize(got);
    // Asked before r, since a stream cut off by the full buffer has not reached its end either and
    // would pass for damaged. With a limit of 1024 the buffer holds 1025: 1024 bytes out still
    // fit, 1025 are too long.
    if (got > limit) return 1;
    if (r != Z_STREAM_END || left != 0) return -1;
    return 0;
}

}  // namespace

// Gathers bytes in bits and takes 6 bits at a time from the top; the last 2 or 4 are filled up
// with zeros. The byte 1 gives 0 ('A') and leaves the bits 01, which become 16 ('Q'): "AQ".
std::string base64urlEncode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    uint32_t bits = 0;
    int held = 0;
    for (char ch : bytes) {
        bits = (bits << 8) | static_cast<uint8_t>(ch);
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += alphabet[(bits >> held) & 63];
        }
    }
    if (held > 0) out += alphabet[(bits << (6 - held)) & 63];
    return out;
}

bool base64urlDecode(std::string_view text, std::string& bytes) {
    // Padding, if any, only as much as makes whole groups of four.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '=') --end;
    // "AQ" and "AQ==" pass, "AQ=" does not.
    if (end != text.size() && (text.size() % 4 != 0 || text.size() - end > 2)) return false;
    // One character over a group of four holds 6 bits, too few for a byte.
    if (end % 4 == 1) return false;
    bytes.clear();
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < end; ++i) {
        int v = sextet(text[i]);
        if (v < 0) return false;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        held += 6;
        if (held >= 8) {
            // For "AQ" 12 bits are held here: the top 8 give the byte 1, the 4 left over are
            // dropped.
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return true;
}

std::string linkedLevelProblem(std::string_view level) {
    if (level.empty()) return "it is empty";
    if (level.size() > maxLinkedLevel)
        return "it has " + std::to_string(level.size()) + " bytes, more than the " +
               std::to_string(maxLinkedLevel) + " a level link may hold";
    if (level.find(startTile) == std::string_view::npos) return "it has no start tile";
    return "";
}

std::string levelLink(std::string_view page, std::string_view level) {
    std::string link(page);
    link += '#';
    link += levelKey;
    link += base64urlEncode(deflateRaw(level));
    return link;
}

bool levelFromLink(std::string_view link, std::string& level, std::string& problem) {
    level.clear();
    size_t hash = link.find('#');
    std::string_view fragment = hash == std::string_view::npos ? link : link.substr(hash + 1);
    std::string_view data;
    bool found = false;
    while (!found) {
        size_t amp = fragment.find('&');
        std::string_view part = fragment.substr(0, amp);
        // A part shorter than the key just compares unequal, as substr stops at its end. The first
        // match wins.
        if (part.substr(0, levelKey.size()) == levelKey) {
            data = part.substr(levelKey.size());
            found = true;
        }
        if (amp == std::string_view::npos) break;
        fragment.remove_prefix(amp + 1);
    }
    if (!found) {
        problem = "it carries no level (no \"level=\" after its '#')";
        return false;
    }
    std::string deflated;
    if (!base64urlDecode(data, deflated)) {
        problem = "its level is not base64url text";
        return false;
    }
    std::string out;
    int r = inflateRaw(deflated, maxLinkedLevel, out);
    if (r > 0) {
        problem = "it inflates to more than the " + std::to_string(maxLinkedLevel) +
                  " bytes a level link may hold";
        return false;
    }
    if (r < 0) {
        problem = "its level does not inflate (no whole raw deflate stream)";
        return false;
    }
    problem = linkedLevelProblem(out);
    if (!problem.empty()) {
        problem = "what it holds is not a level: " + problem;
        return false;
    }
    // Handed over last: on each failure above, level stays empty from the clear at the top.
    level = std::move(out);
    return true;
}

}  // namespace levelTool
