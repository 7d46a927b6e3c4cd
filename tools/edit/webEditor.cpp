// The editor's calls into its page.
#include "tools/edit/webEditor.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// The page's script is JavaScript, which the C++ layout would break.
// clang-format off
EM_JS(void, pageKeep, (const char* name, const char* bytes, int n), {
    Module.gloz.keepLevel(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n));
});
EM_JS(void, pageDownload, (const char* name, const char* bytes, int n), {
    Module.gloz.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n));
});
// Resolves once the game's run is over; the words are the page's to free.
EM_ASYNC_JS(char*, pageTestRun, (const char* name, const char* bytes, int n), {
    const told = await Module.gloz.testRun(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n));
    return stringToNewUTF8(told);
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
    char* told = pageTestRun(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    std::string s = told ? told : "ended";
    std::free(told);
    return s;
}

}  // namespace edit::web
