// The editor's calls into its page.
#include "tools/edit/webEditor.h"

#include <emscripten.h>

namespace {

// The page's script is JavaScript, which the C++ layout would break.
// clang-format off
EM_JS(void, pageKeep, (const char* name, const char* bytes, int n), {
    Module.gloz.keepLevel(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n));
});
EM_JS(void, pageDownload, (const char* name, const char* bytes, int n), {
    Module.gloz.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n));
});
// Resolves once the game's run is over, its words in out.
EM_ASYNC_JS(void, pageTestRun, (const char* name, const char* bytes, int n, char* out, int size), {
    const told = await Module.gloz.testRun(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n));
    stringToUTF8(told, out, size);
});
// clang-format on

}  // namespace

namespace edit::web {

void keepLevel(const std::string& name, std::string_view bytes) {
    pageKeep(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void download(const std::string& name, std::string_view bytes) {
    pageDownload(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

std::string testRun(const std::string& name, std::string_view bytes) {
    char told[256] = "";
    pageTestRun(name.c_str(), bytes.data(), static_cast<int>(bytes.size()), told, sizeof told);
    return told[0] ? told : "ended";
}

}  // namespace edit::web
