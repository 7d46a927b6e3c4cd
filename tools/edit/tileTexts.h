// What each tile of the palette does in play, in the words of the help page.
#pragma once
#include <cstdint>

namespace edit {

// A sentence; nullptr for a code without a role of its own.
const char* tilePlayText(uint8_t code);

}  // namespace edit
