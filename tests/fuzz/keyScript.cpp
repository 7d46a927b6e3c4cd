// Fuzz target: the demo runner's key script parser.
#include <string>
#include <string_view>

#include "platform/keyScript.h"
#include "tests/fuzz/fuzzSupport.h"

// Random bytes may well be refused; what counts as a finding is a refusal that leaves error empty,
// or an accepted script holding an event with a negative tick.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyScript script;
    std::string error;
    const bool ok =
        parseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size), script, error);
    if (!ok && error.empty()) fuzz::finding("refused without a message");
    if (ok) {
        for (const KeyEvent& e : script.events)
            if (e.tick < 0) fuzz::finding("an event before tick 0");
    }
    return 0;
}
