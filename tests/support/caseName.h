// A parameterised case's name from its own words: "a gloz.cfg of seven 0xFF
// bytes" becomes AGlozCfgOfSeven0xFFBytes, "level -5" LevelMinus5. GoogleTest takes letters and
// digits only, and a name made from the case stays the same from run to run and from compiler to
// compiler, so `ctest -R` and --gtest_filter find it again.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace support {

inline std::string caseName(std::string_view words) {
    std::string name;
    bool upper = true;
    for (size_t i = 0; i < words.size(); ++i) {
        const char c = words[i];
        const auto u = static_cast<unsigned char>(c);
        // A sign stays: "speed -7" is SpeedMinus7, not the case of "speed 7".
        const bool sign = c == '-' && (i == 0 || words[i - 1] == ' ') && i + 1 < words.size() &&
                          std::isdigit(static_cast<unsigned char>(words[i + 1]));
        if (sign) {
            name += "Minus";
            upper = false;
        } else if (std::isalnum(u)) {
            name += upper ? static_cast<char>(std::toupper(u)) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

}  // namespace support
