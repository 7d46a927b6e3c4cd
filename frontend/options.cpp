// The options file gloz.cfg: format byte 0, level and speed as little-endian
// 16-bit values, then the video mode and the key repeat delay.
//
// A save goes to a temporary file beside gloz.cfg and is renamed over it only
// once every byte is written and the file is closed, so a full disk or a cut-off
// write never costs the options already stored.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "build.h"
#include "frontend/frontend.h"
#include "game/state.h"

namespace {

constexpr const char* optionsFile = "gloz.cfg";
// Beside the options file, so that the rename stays within one folder.
constexpr const char* optionsTempSuffix = ".tmp";
constexpr int optionsBytes = 7;

// Reads a little-endian 16-bit value byte by byte: a file that ends inside it
// fills only the bytes it has.
void readInt16(std::FILE* f, int16_t& value) {
    uint16_t v = static_cast<uint16_t>(value);
    for (int i = 0; i < 2; ++i) {
        int c = std::getc(f);
        if (c == EOF) break;
        v = static_cast<uint16_t>((v & ~(0xFFu << (8 * i))) | (static_cast<unsigned>(c) << (8 * i)));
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

// The file that a save replaces: gloz.cfg, or what it links to, so that a
// linked options file stays linked.
std::filesystem::path saveTarget() {
    std::error_code ec;
    const std::filesystem::path name = optionsFile;
    if (std::filesystem::is_symlink(name, ec)) {
        std::filesystem::path target = std::filesystem::weakly_canonical(name, ec);
        if (!ec) return target;
    }
    return name;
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
    std::FILE* f = std::filesystem::is_regular_file(optionsFile, ec) ? std::fopen(optionsFile, "rb") : nullptr;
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
// nothing is reported.
void saveOptions() {
    uint8_t bytes[optionsBytes];
    bytes[0] = 0;
    putInt16(bytes + 1, level);
    putInt16(bytes + 3, gameSpeed);
    bytes[5] = useColor;
    bytes[6] = keyRepeatDelay;

    const std::filesystem::path target = saveTarget();
    if (!writableOrAbsent(target)) return;
    std::filesystem::path temp = target;
    temp += optionsTempSuffix;
    std::error_code ec;
    if (std::filesystem::exists(temp, ec) && !std::filesystem::is_regular_file(temp, ec)) return;

    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    bool written = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
    written = std::fflush(f) == 0 && written;
    written = std::fclose(f) == 0 && written;
    if (written) {
        // The replacement keeps the old file's permissions.
        const auto old = std::filesystem::status(target, ec);
        if (!ec && std::filesystem::exists(old))
            std::filesystem::permissions(temp, old.permissions(), ec);
        written = std::rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!written) std::filesystem::remove(temp, ec);
}
