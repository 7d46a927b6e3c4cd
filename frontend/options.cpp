// The options file gloz.cfg: format byte 0, level and speed as little-endian
// 16-bit values, then the video mode and the key repeat delay.
//
// A save goes to a temporary file beside gloz.cfg and is renamed over it only
// once every byte is written and the file is closed, so a full disk or a cut-off
// write never costs the options already stored. The temporary file has a name of
// its own for each save and is created only where no file, folder or link stands,
// so a link planted beside the options cannot redirect the save and two games in
// one folder never write the same temporary file. Where the folder takes no new
// file at all, the save writes over gloz.cfg in place, as the game always did.
// A gloz.cfg that is a link keeps being written through only while it leads to
// an options file (a regular file of 7 bytes) or to nothing yet; a link to any
// other file is replaced by a regular gloz.cfg, so the player's choices are kept
// and the other file stays as it is.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "build.h"
#include "frontend/frontend.h"
#include "game/state.h"

namespace {

constexpr const char* optionsFile = "gloz.cfg";
constexpr int optionsBytes = 7;
// As many links as the system itself follows in a path.
constexpr int maxLinkHops = 40;
// Names tried before a save gives up on a temporary file.
constexpr int maxTempTries = 64;

// Reads a little-endian 16-bit value byte by byte: a file that ends inside it
// fills only the bytes it has.
void readInt16(std::FILE* f, int16_t& value) {
    uint16_t v = static_cast<uint16_t>(value);
    for (int i = 0; i < 2; ++i) {
        int c = std::getc(f);
        if (c == EOF) break;
        v = static_cast<uint16_t>((v & ~(0xFFu << (8 * i))) |
                                  (static_cast<unsigned>(c) << (8 * i)));
    }
    value = static_cast<int16_t>(v);
}

void readByte(std::FILE* f, uint8_t& value) {
    int c = std::getc(f);
    if (c != EOF) value = static_cast<uint8_t>(c);
}

void putInt16(uint8_t* out, int16_t value) {
    const uint16_t v = static_cast<uint16_t>(value);
    out[0] = static_cast<uint8_t>(v & 0xFF);
    out[1] = static_cast<uint8_t>(v >> 8);
}

// saveTarget
// The file that a save replaces: gloz.cfg, or the file that its link names, link
// by link, whether that file exists yet or not, so that a linked options file
// stays linked. False for a loop of links.
bool saveTarget(std::filesystem::path& target) {
    std::filesystem::path name = optionsFile;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(name, ec)) {
            target = name;
            return true;
        }
        const std::filesystem::path to = std::filesystem::read_symlink(name, ec);
        if (ec) return false;
        // A relative link counts from the folder that holds it.
        name = to.is_absolute() ? to : name.parent_path() / to;
    }
    return false;
}

// tempName
// A name beside target that no other save, here or in another game, picks.
std::filesystem::path tempName(const std::filesystem::path& target, uint64_t& state) {
    // splitmix64 over the clock and where this game's stack lies.
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(z & 0xFFFFFFFFu));
    std::filesystem::path temp = target;
    temp += suffix;
    return temp;
}

// createTemp
// Creates a new temporary file beside target, never opening one that is there
// (an exclusive create follows no link either). Null when the folder takes no
// new file; then refused says so.
std::FILE* createTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                      bool& refused) {
    int local = 0;
    uint64_t state =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<uintptr_t>(&local);
    refused = false;
    for (int i = 0; i < maxTempTries; ++i) {
        temp = tempName(target, state);
        errno = 0;
        if (std::FILE* f = std::fopen(temp.c_str(), "wbx")) return f;
        if (errno != EEXIST) {
            refused = true;
            return nullptr;
        }
    }
    return nullptr;
}

// writeAll
// Writes the bytes and closes the file; false if any step failed.
bool writeAll(std::FILE* f, const uint8_t* bytes, size_t n) {
    bool written = std::fwrite(bytes, 1, n, f) == n;
    written = std::fflush(f) == 0 && written;
    return std::fclose(f) == 0 && written;
}

// saveInPlace
// Writes the options over the file where it stands, as the game always saved,
// for a folder that takes no new file. The old bytes stay until the new ones
// are written over them; a longer file is cut to size only after that.
void saveInPlace(const std::filesystem::path& target, const uint8_t* bytes, size_t n) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(target, ec)) return;
    std::FILE* f = std::fopen(target.c_str(), "r+b");
    // A file that may be written but not read can only be emptied and written.
    if (!f) f = std::fopen(target.c_str(), "wb");
    if (!f || !writeAll(f, bytes, n)) return;
    if (std::filesystem::file_size(target, ec) > n && !ec)
        std::filesystem::resize_file(target, n, ec);
}

// False when the file exists and may not be written: such a file is left alone.
// Opening it to append asks for write permission alone, and neither creates nor
// empties it.
bool writableOrAbsent(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return !ec;
    // A pipe or a device is no options file, and opening one could block.
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// linkedOptions
// Whether the file a link leads to may take the options: a regular file of an
// options file's size, or none yet.
bool linkedOptions(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (ec || status.type() != std::filesystem::file_type::regular) return false;
    return std::filesystem::file_size(file, ec) == optionsBytes && !ec;
}

}  // namespace

// defaultOptions
// Level 1, "Normal", the build's video mode, delay 5.
void defaultOptions() {
    level = 1;
    gameSpeed = 0;
    useColor = build::defaultUseColor;
    keyRepeatDelay = 5;
}

// loadOptions
// The options as stored, taken as read; defaults when there are none.
void loadOptions() {
    // Only a regular file holds options: a pipe or a device could block or never end.
    std::error_code ec;
    std::FILE* f =
        std::filesystem::is_regular_file(optionsFile, ec) ? std::fopen(optionsFile, "rb") : nullptr;
    if (!f) {
        defaultOptions();
        return;
    }
    int format = std::getc(f);
    if (format != 0) {
        defaultOptions();
        std::fclose(f);
        return;
    }
    readInt16(f, level);
    readInt16(f, gameSpeed);
    readByte(f, useColor);
    readByte(f, keyRepeatDelay);
    std::fclose(f);
}

// saveOptions
// Stores the four options; on any failure the old file stays as it was and
// nothing is reported. A folder that takes no new file gets the options written
// over gloz.cfg in place, where that file may be written.
void saveOptions() {
    uint8_t bytes[optionsBytes];
    bytes[0] = 0;
    putInt16(bytes + 1, level);
    putInt16(bytes + 3, gameSpeed);
    bytes[5] = useColor;
    bytes[6] = keyRepeatDelay;

    std::filesystem::path target;
    if (!saveTarget(target)) return;
    // A link is written through only to an options file, or to one not made yet;
    // a link to anything else (a level pack's gloz.cfg -> ../.bashrc) is no
    // options file, and the save replaces the link itself, leaving what it names.
    const bool replaceLink = target != optionsFile && !linkedOptions(target);
    if (replaceLink) target = optionsFile;
    if (!replaceLink && !writableOrAbsent(target)) return;
    std::filesystem::path temp;
    bool refused = false;
    std::FILE* f = createTemp(target, temp, refused);
    if (!f) {
        if (refused && !replaceLink) saveInPlace(target, bytes, sizeof bytes);
        return;
    }
    bool written = writeAll(f, bytes, sizeof bytes);
    std::error_code ec;
    if (written) {
        // The replacement keeps the old file's permissions.
        const auto old = std::filesystem::status(target, ec);
        if (!replaceLink && !ec && std::filesystem::exists(old))
            std::filesystem::permissions(temp, old.permissions(), ec);
        written = std::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!written) std::filesystem::remove(temp, ec);
}
