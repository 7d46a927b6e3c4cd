// Without ncursesw there is no reference to measure against.
#include "bench/ncursesScreen.h"

namespace bench {

NcursesScreen::NcursesScreen(const char*, std::FILE*, int) {
    whyNot_ = "ncursesw (libncurses-dev) is not installed";
}
NcursesScreen::~NcursesScreen() {}
void NcursesScreen::draw(const platform::TextScreen&, bool) {}
void NcursesScreen::forget() {}

}  // namespace bench
