// Cutting a level file into lines.
#include "tools/level/levelLines.h"

namespace levelTool {

// Every LF ends a line; what follows the last LF is a line of its own if it is not empty.
std::vector<LevelLine> splitLevelLines(std::string_view bytes) {
    std::vector<LevelLine> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        std::string_view rest = bytes.substr(start, lf == std::string_view::npos ? lf : lf - start);
        LineEnd end = lf == std::string_view::npos ? LineEnd::none : LineEnd::lfOnly;
        if (!rest.empty() && rest.back() == '\r') {
            rest.remove_suffix(1);
            end = lf == std::string_view::npos ? LineEnd::crOnly : LineEnd::crLf;
        }
        lines.push_back({rest, end});
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

}  // namespace levelTool
