#include "game/dosText.h"

#include <filesystem>
#include <system_error>

bool DosTextFile::open(const char* name) {
    // Only a regular file (or a link to one) is text: a folder, a pipe with no
    // writer or a device would fail, block or never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return false;
    f = std::fopen(name, "rb");
    ended = false;
    failed = false;
    return f != nullptr;
}

void DosTextFile::close() {
    if (f) std::fclose(f);
    f = nullptr;
}

int DosTextFile::get() {
    if (ended) return EOF;
    for (;;) {
        int c = std::getc(f);
        if (c == 13) continue;
        if (c == EOF || c == 26) {
            if (c == EOF && std::ferror(f)) failed = true;
            ended = true;
            return EOF;
        }
        return c;
    }
}
