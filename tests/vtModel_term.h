// A tiny terminal of the tests' own: replays the bytes our terminal machine sends
// (cursor moves, SGR colours, erases, UTF-8 glyphs, autowrap off) into cells, so
// that a test can read back what a player would see.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace vt {

struct Cell {
    int ch = ' ';  // code page 437 code
    int fg = -1;   // SGR colour number (30-37, 90-97); -1 default
    int bg = -1;   // 40-47, 100-107; -1 default
    bool operator==(const Cell&) const = default;
};

// What a player sees in a cell: a glyph in its colours on its background, or a
// cell of one colour all over, whether drawn as a blank on that colour or as a
// full block in it (ch ' ', fg -1, bg that colour as a background number).
struct Seen {
    int ch;
    int fg;
    int bg;
    bool operator==(const Seen&) const = default;
};

inline Seen seen(int ch, int fg, int bg) {
    if (ch == 0 || ch == ' ' || ch == 255) return Seen{' ', -1, bg};
    // SGR foregrounds are their backgrounds less 10; 24-bit colours (1000 + RGB) are both.
    if (ch == 0xDB) return Seen{' ', -1, fg >= 1000 || fg < 0 ? fg : fg + 10};
    return Seen{ch, fg, bg};
}
inline Seen seen(const Cell& c) { return seen(c.ch, c.fg, c.bg); }

class Model {
public:
    Model(int cols, int rows)
        : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols * rows)) {}

    // Bytes from the program; sequences may be split across calls.
    void feed(std::string_view bytes) {
        pending_ += bytes;
        size_t i = 0;
        while (i < pending_.size()) {
            size_t used = step(std::string_view(pending_).substr(i));
            if (used == 0) break;  // an incomplete sequence or glyph: wait for more
            i += used;
        }
        pending_.erase(0, i);
    }

    const Cell& at(int x, int y) const { return cells_[static_cast<size_t>(y * cols_ + x)]; }
    int cursorX() const { return x_; }
    int cursorY() const { return y_; }
    bool cursorShown() const { return cursorShown_; }
    bool altScreen() const { return alt_; }
    int glyphsWritten() const { return glyphs_; }
    std::vector<std::pair<int, int>> writtenCells() const { return written_; }
    void forgetWrites() {
        glyphs_ = 0;
        written_.clear();
    }
    // Row y as UTF-8, trailing blanks trimmed.
    std::string row(int y) const {
        std::string s;
        for (int x = 0; x < cols_; ++x)
            s += platform::cp437ToUtf8(static_cast<uint8_t>(at(x, y).ch));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::vector<std::string> unknown;  // sequences the model did not understand

private:
    Cell& cell(int x, int y) { return cells_[static_cast<size_t>(y * cols_ + x)]; }

    size_t step(std::string_view s) {
        unsigned char c = static_cast<unsigned char>(s[0]);
        // Only a glyph written just before can be repeated.
        const int repeatable = last_;
        last_ = -1;
        if (c == 0x1B) {
            last_ = repeatable;
            return escape(s);
        }
        if (c == '\r') {
            x_ = 0;
            return 1;
        }
        if (c == '\n') {
            if (y_ < rows_ - 1) ++y_;
            return 1;
        }
        if (c == '\b') {
            if (x_ > 0) --x_;
            return 1;
        }
        if (c == '\a' || c == 0x18) return 1;
        if (c < 0x20) {
            unknown.push_back(std::string(1, static_cast<char>(c)));
            return 1;
        }
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (s.size() < len) return 0;
        size_t pos = 0;
        std::string glyph(s.substr(0, len));
        int code = platform::cp437FromUtf8(glyph, pos);
        if (code < 0 || pos != len) unknown.push_back(glyph);
        if (glyph == "\u00A0") code = 255;
        put(code < 0 ? '?' : code);
        return len;
    }

    void put(int code) {
        Cell& to = cell(x_, y_);
        to.ch = code;
        to.fg = fg_;
        to.bg = bg_;
        ++glyphs_;
        written_.emplace_back(x_, y_);
        if (x_ < cols_ - 1) ++x_;  // autowrap off: the last column is overwritten
        last_ = code;
    }

    size_t escape(std::string_view s) {
        if (s.size() < 2) return 0;
        if (s[1] != '[') {
            unknown.push_back(std::string(s.substr(0, 2)));
            return 2;
        }
        size_t i = 2;
        while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
               static_cast<unsigned char>(s[i]) <= 0x3F)
            ++i;
        if (i >= s.size()) return 0;
        std::string params(s.substr(2, i - 2));
        char final = s[i];
        csi(params, final);
        return i + 1;
    }

    static std::vector<int> numbers(const std::string& p) {
        std::vector<int> v;
        int n = -1;
        for (char c : p) {
            if (c >= '0' && c <= '9')
                n = (n < 0 ? 0 : n * 10) + (c - '0');
            else if (c == ';') {
                v.push_back(n);
                n = -1;
            }
        }
        v.push_back(n);
        return v;
    }

    void csi(const std::string& params, char final) {
        const int repeatable = last_;
        last_ = -1;
        if (final == 'b' && !params.empty() && params[0] != '?') {
            // Repeat the glyph just written, as xterm does.
            if (repeatable < 0)
                unknown.push_back(params + final);
            else
                for (int i = numbers(params)[0] < 1 ? 1 : numbers(params)[0]; i > 0; --i)
                    put(repeatable);
            return;
        }
        if (!params.empty() && params[0] == '?') {
            if (params == "?25")
                cursorShown_ = final == 'h';
            else if (params == "?1049")
                alt_ = final == 'h';
            else if (params == "?7" && final == 'l') {
            } else if (params == "?2026") {
            } else
                unknown.push_back(params + final);
            return;
        }
        std::vector<int> n = numbers(params);
        auto arg = [&](size_t i) { return i < n.size() && n[i] > 0 ? n[i] : 1; };
        switch (final) {
        case 'H':
            y_ = std::min(arg(0), rows_) - 1;
            x_ = std::min(arg(1), cols_) - 1;
            break;
        case 'A': y_ = std::max(0, y_ - arg(0)); break;
        case 'B': y_ = std::min(rows_ - 1, y_ + arg(0)); break;
        case 'C': x_ = std::min(cols_ - 1, x_ + arg(0)); break;
        case 'D': x_ = std::max(0, x_ - arg(0)); break;
        case 'K':
            if (params.empty() || params == "0")
                for (int x = x_; x < cols_; ++x) cell(x, y_) = Cell{' ', -1, bg_};
            else
                unknown.push_back(params + final);
            break;
        case 'X':
            // Erase characters: blanks in the background in force, the cursor stays.
            for (int x = x_; x < std::min(cols_, x_ + arg(0)); ++x)
                cell(x, y_) = Cell{' ', -1, bg_};
            break;
        case 'J':
            if (params == "2")
                for (auto& c : cells_) c = Cell{' ', -1, bg_};
            else
                unknown.push_back(params + final);
            break;
        case 'm':
            for (size_t i = 0; i < n.size(); ++i) {
                int v = n[i] < 0 ? 0 : n[i];
                if (v == 0)
                    fg_ = bg_ = -1;
                else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97))
                    fg_ = v;
                else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107))
                    bg_ = v;
                else if (v == 39)
                    fg_ = -1;
                else if (v == 49)
                    bg_ = -1;
                else if ((v == 38 || v == 48) && i + 4 < n.size() && n[i + 1] == 2) {
                    int rgb = n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4];
                    (v == 38 ? fg_ : bg_) = 1000 + rgb;  // 24-bit colours above 1000
                    i += 4;
                } else
                    unknown.push_back(params + final);
            }
            break;
        default: unknown.push_back(params + final);
        }
    }

    int cols_;
    int rows_;
    std::vector<Cell> cells_;
    std::string pending_;
    int x_ = 0;
    int y_ = 0;
    int fg_ = -1;
    int bg_ = -1;
    bool cursorShown_ = true;
    bool alt_ = false;
    int last_ = -1;  // the glyph just written, for a repeat
    int glyphs_ = 0;
    std::vector<std::pair<int, int>> written_;
};

}  // namespace vt
