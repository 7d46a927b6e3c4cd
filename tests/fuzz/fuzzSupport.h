// What every fuzz target needs: a private folder to work in, removed at exit,
// and files written from the fuzzer's bytes.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace fuzz {

inline std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
}

// Moves into a fresh folder under /tmp, so that the game's files (gloz.dat,
// gloz.cfg, levels) are the target's own.
inline void enterPrivateFolder() {
    char dir[] = "/tmp/gloz-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("gloz fuzz folder");
        std::abort();
    }
    folder() = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(folder(), ec);
    });
}

inline void writeFile(const char* name, std::string_view bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) {
        std::perror(name);
        std::abort();
    }
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Ends the run as a finding, with what did not hold.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

}  // namespace fuzz
