// A level in a page address: PAGE#level=DATA, where DATA is the level file's bytes,
// raw-deflated and base64url-encoded (no padding). The page's levelLink.js reads
// and writes the same form.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace levelTool {

// The most bytes a link may inflate to: a clean level is 840, and a few more leave
// room for one the game still reads (LF line ends, a tail after line 20), while a
// link can never be a zip bomb.
inline constexpr size_t maxLinkedLevel = 1024;

// The page a link opens when none is given.
inline constexpr std::string_view defaultLinkPage = "gloz4-pc.html";

// base64url without padding, and back. Decoding takes the form with or without
// its padding; false for any other character or an impossible length.
std::string base64urlEncode(std::string_view bytes);
bool base64urlDecode(std::string_view text, std::string& bytes);

// Why these bytes cannot travel as a level link ("it has no start tile"), or ""
// when they can: a link holds 1 to maxLinkedLevel bytes with a start tile among them.
std::string linkedLevelProblem(std::string_view level);

// The link that opens this level on the page (PAGE#level=DATA). The level must be
// one that linkedLevelProblem accepts.
std::string levelLink(std::string_view page, std::string_view level);

// The level a link carries. The link may be a whole address, its fragment (with or
// without the '#') or anything ending in one; the fragment's "level=" part is read.
// False with what is wrong with it in problem.
bool levelFromLink(std::string_view link, std::string& level, std::string& problem);

}  // namespace levelTool
