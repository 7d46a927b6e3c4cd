// Console text after the screen was given back: whole lines, as a shell's
// terminal shows them, whatever control characters the game wrote.
#include <gtest/gtest.h>

#include <string>

#include "platform/restoredLines.h"

namespace {

std::string sent;
void toSent(const char* text, size_t n) { sent.append(text, n); }

TEST(RestoredLines, GoesOutInWholeLines) {
    const struct {
        const char* what;
        std::string written;
        std::string beforeFlush;  // what went out at the line feeds
        std::string afterFlush;
    } cases[] = {
        {"a message without its line feed", "Can't load: x.glz", "", "Can't load: x.glz\n"},
        {"a line feed sends the line at once", "ab\ncd", "ab\n", "ab\ncd\n"},
        {"an empty line", "\n", "\n", "\n"},
        {"bell, backspace and carriage return dropped", "a\a\b\rb\n", "ab\n", "ab\n"},
        {"code page 437 as UTF-8", "\x02\xDB", "", "☻█\n"},
        {"nothing written, nothing sent", "", "", ""},
    };
    for (const auto& c : cases) {
        sent.clear();
        platform::RestoredLines lines(toSent);
        for (char ch : c.written) lines.put(static_cast<uint8_t>(ch));
        EXPECT_EQ(sent, c.beforeFlush) << c.what;
        lines.flush();
        EXPECT_EQ(sent, c.afterFlush) << c.what;
        lines.flush();
        EXPECT_EQ(sent, c.afterFlush) << c.what << ": a second flush adds nothing";
    }
}

}  // namespace
