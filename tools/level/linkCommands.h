// gloz4-level to-link and from-link: a level file as a page address, and back.
#pragma once
#include <string>

namespace levelTool {

// to-link: prints the link of a level file already read (bytes, called name in
// messages) for the page at pageUrl. 0, or 1 when the file cannot travel as a link.
int printLevelLink(const std::string& name, const std::string& bytes, const std::string& pageUrl);

// from-link: writes the level that link carries to out ("-" for standard output),
// byte for byte, through a temporary file renamed into place. 0, or 1 for a damaged
// link or a file that cannot be written.
int writeLinkedLevel(const std::string& link, const std::string& out);

}  // namespace levelTool
