// gloz4-level: checks level files and turns them into glyph text and back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "tools/level/levelCheck.h"
#include "tools/level/levelLink.h"
#include "tools/level/levelText.h"
#include "tools/level/linkCommands.h"

namespace {

// Reads a command line and runs one command on level files. main sorts the arguments into words,
// checks their number for the command and hands on to checkFiles, convertFile or the two link
// functions, whose result becomes the exit code. Level files and texts come in whole through
// readWhole; the checks and conversions then work in memory and collect what they find in a
// Problems, which printProblems writes out. Results go to standard output, and so do the findings
// of check, while conversion errors and failures go to standard error. Bad usage ends the run
// before a file is read.
constexpr int exitOk = 0;
// printLevelLink and writeLinkedLevel return a plain 0 or 1 that main passes on as it is, so
// exitOk and exitProblems must keep these values.
constexpr int exitProblems = 1;
constexpr int exitUsage = 2;

// Repeats values that the code holds elsewhere: the 100 of maxShownProblems, the 1024 of
// maxLinkedLevel, the page of defaultLinkPage and the exit codes above. A change to one of them
// has to be made here as well.
const char* const helpText = R"(Usage: gloz4-level COMMAND FILE...

Tools for Gloz IV level authors. The same for both builds.

Commands:
  check FILE...      report every problem of each level file, one a line, as
                     FILE:LINE:COL: message, on standard output; nothing for a
                     clean level
  to-text FILE       write the level as UTF-8 text of code page 437 glyphs to
                     standard output, for editing in any text editor
  from-text FILE     read such a text and write the level file it stands for
                     to standard output (nothing at all when the text has an
                     error: write to a new file, then move it into place)
  to-link FILE [PAGE-URL]
                     print the address that opens the level in the web page,
                     PAGE-URL#level=DATA (PAGE-URL gloz4-pc.html unless given)
  from-link LINK OUT write the level that LINK carries to the file OUT, byte
                     for byte (OUT may be - for standard output)
  --help, -h         show this help

FILE may be - for standard input; -- ends the options. Only a regular file
(or a link to one) is read. Of each file the first 100 problems are given in
full, then one line counts the rest.

Lines and columns count from 1. In a level file a column counts tiles (one
byte each); in a text it counts characters. Problems of the whole level (no
start tile, no maker) are given at 1:1.

A clean level is exactly what the game ships:
  - 20 lines of 40 tiles, each line ended by CR LF, the last one too, and
    nothing after line 20. LF alone, CR without LF, a missing last line end
    and anything after line 20 are problems, although the game reads them.
  - no code 13 (CR) or 26 (Ctrl-Z) among the tiles: the game drops a CR and
    stops reading at a Ctrl-Z (code 10 always ends a line).
  - exactly one start tile (code 1) and 1 to 32 makers (code 157).
  - closed edges: no edge cell from which a mover could step out of the
    map. The right edge is always closed by the row end. The open cells:
      top row (line 1), upward; only Gloz moves up, by a key, a jump or an
      arrow up:
        start 1, heart 3, diamond 4, empty 32, money 36, ladder 124,
        rope 126, arrow up 30
      bottom row (line 20), downward; Gloz falls, steps or is carried
      down, rollers fall and drop:
        start 1, heart 3, diamond 4, empty 32, money 36, ladder 124,
        rope 126, arrow down 31, maker 157 (rollers are born in it)
      left column (column 1), leftward; Gloz steps, jumps or is carried
      left, rollers roll left:
        start 1, heart 3, diamond 4, empty 32, money 36, ladder 124,
        rope 126, arrow left 17, maker 157
      on the bottom row and the left column also dirt 176 right below a
      cell that Gloz can come straight down from (1 3 4 32 36 124 126,
      arrow down 31, dirt 176, wire 223), and wire 223 right below a cell
      that he can stand in (1 3 4 32 36 124 176 223; on a rope or an
      arrow he does not stand on the wire): dug or broken, they let him
      and the rollers out.
    Gloz starts in the start tile and is in a heart, diamond or money cell
    once he has taken it. Every other tile closes an edge: solid tiles,
    roller 9 and zapper 15 (they send Gloz back to the start), the exit 21
    (it ends the level), spring 23, button 254, roller reset 14, drain
    177, code 0, arrows that carry along or away from the edge, and dirt
    and wire that Gloz cannot reach from above.
  Tiles past column 40 or after line 20 count for nothing, as in the game.

Text form:
  - each tile is its code page 437 glyph; code 0, which code page 437 shows
    as a blank, is U+2400 (the null symbol) so that it differs from the
    empty tile 32; code 255 is U+00A0 (no-break space).
  - to-text ends every line with LF; from-text takes LF or CR LF, skips a
    byte order mark at the start and ends every line it writes with CR LF.
    Apart from those line ends the round trip is exact for every tile code.
  - to-text refuses a level with code 13 or 26 among its tiles; from-text
    refuses a character that is no glyph and the glyphs of codes 10, 13
    and 26 (U+25D9, U+266A, U+2192). Each error goes to standard error as
    FILE:LINE:COL: message.
  - neither checks the level: run check on the result.

Level links:
  - DATA is the level file's bytes, raw-deflated and base64url-encoded
    without padding; the web pages read it from their address and play
    the level in test mode.
  - a link holds 1 to 1024 bytes with a start tile (code 1) among them:
    to-link refuses any other file, from-link calls any other content a
    damaged link.
  - from-link takes a whole address, or only its part from the '#' on
    (with or without the '#'), and writes OUT through a temporary file
    beside it renamed into place; it never replaces what is not a
    regular file.

Exit codes: 0 all well; 1 a problem in a level or a text, or a file that
cannot be read or written; 2 bad usage.
)";

// Prints a usage error with a pointer to the help.
int usageError(const std::string& message) {
    // The message may quote words from the command line, so it is made printable here, once for
    // all callers.
    std::fprintf(stderr, "gloz4-level: %s\nTry 'gloz4-level --help'.\n",
                 platform::cp437Visible(message).c_str());
    return exitUsage;
}

// The name that messages give a file: never a byte that would steer the terminal,
// shown as the game shows it.
std::string shownName(const std::string& name) {
    return name == "-" ? "<stdin>" : platform::cp437Visible(name);
}

// The whole of a file (or of standard input for "-"); false with a message when it
// cannot be read.
bool readWhole(const std::string& name, std::string& bytes) {
    // Like the game, only a regular file (or a link to one) is read: a pipe with
    // no writer would block, a device might never end.
    std::error_code ec;
    const auto type = std::filesystem::status(name, ec).type();
    // A directory is let through so that opening or reading it fails below with the system's own
    // reason. The name "-" is exempt, since it means standard input even where a file of that name
    // exists.
    if (name != "-" && !ec && type != std::filesystem::file_type::regular &&
        type != std::filesystem::file_type::directory) {
        std::fprintf(stderr, "gloz4-level: cannot read %s: not a regular file\n",
                     platform::cp437Visible(name).c_str());
        return false;
    }
    // Opened as binary because the checks depend on seeing each CR, LF and Ctrl-Z as it stands in
    // the file.
    FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "gloz4-level: cannot read %s: %s\n",
                     platform::cp437Visible(name).c_str(), std::strerror(errno));
        return false;
    }
    bytes.clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart. errno
    // is then kept aside, because fclose may change it.
    bool failed = std::ferror(f) != 0;
    int error = errno;
    if (f != stdin) std::fclose(f);
    if (failed) {
        std::fprintf(stderr, "gloz4-level: cannot read %s: %s\n",
                     platform::cp437Visible(name).c_str(), std::strerror(error));
        return false;
    }
    return true;
}

// check sends these to standard output, where they are its result; a conversion sends them to
// standard error, as its standard output is kept for the level or text. With 100 shown and more at
// 150, the last line reads "150 more problems not shown".
void printProblems(FILE* out, const std::string& name, const levelTool::Problems& problems) {
    for (const auto& p : problems.shown) {
        std::fprintf(out, "%s:%d:%d: %s\n", shownName(name).c_str(), p.line, p.column,
                     p.message.c_str());
    }
    if (problems.more > 0) {
        std::fprintf(out, "%s: %zu more %s not shown\n", shownName(name).c_str(), problems.more,
                     problems.more == 1 ? "problem" : "problems");
    }
}

// Writes the result of a conversion to standard output.
int writeOut(const std::string& bytes) {
    // A short count shows an error during the write, the flush one that was still waiting in the
    // buffer. Without the flush here, a failure at exit would go unreported.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gloz4-level: cannot write standard output: %s\n",
                     std::strerror(errno));
        return exitProblems;
    }
    return exitOk;
}

// check: every problem of every file; 1 if any file has one or cannot be read.
int checkFiles(const std::vector<std::string>& files) {
    int result = exitOk;
    for (const auto& name : files) {
        std::string bytes;
        // readWhole has already told the reason; the other files are still checked, and result
        // remembers the failure.
        if (!readWhole(name, bytes)) {
            result = exitProblems;
            continue;
        }
        levelTool::Problems problems = levelTool::checkLevel(bytes);
        printProblems(stdout, name, problems);
        // result is never set back to exitOk, so one file with a problem decides the exit code
        // whatever follows it.
        if (!problems.empty()) result = exitProblems;
    }
    // The fprintf calls are not checked one by one: ferror remembers a failure in an earlier one,
    // and fflush brings out one still to come. Without this, a report that was lost could pass for
    // a level with no problems.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "gloz4-level: cannot write standard output: %s\n",
                     std::strerror(errno));
        return exitProblems;
    }
    return result;
}

// to-text and from-text: one file in, the other form out, or the errors and nothing.
int convertFile(const std::string& name, bool toText) {
    std::string bytes;
    if (!readWhole(name, bytes)) return exitProblems;
    levelTool::Problems problems;
    std::string out = toText ? levelTool::levelToText(bytes, problems)
                             : levelTool::levelFromText(bytes, problems);
    // Both conversions leave out what they refuse, which shifts the tiles after it, so out is of
    // use only without problems. Otherwise it is dropped and standard output stays empty.
    if (!problems.empty()) {
        printProblems(stderr, name, problems);
        return exitProblems;
    }
    return writeOut(out);
}

}  // namespace

// Reads the command line and runs one command.
int main(int argc, char** argv) {
    std::vector<std::string> words;
    // True until a "--" is met. That one is dropped, and from then on every argument is a word,
    // even a second "--"; so "check -- -x" checks a file named -x.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            // Takes effect as soon as it is met: "check a --help" shows the help and checks
            // nothing.
            std::fputs(helpText, stdout);
            return exitOk;
        } else if (options && a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here: the size test leaves it a word, for standard input or
            // output.
            return usageError("unknown option '" + a + "'");
        } else {
            words.push_back(a);
        }
    }
    if (words.empty())
        return usageError("no command given (check, to-text, from-text, to-link or from-link)");
    // The command is the first word, even after a "--"; the rest are its arguments, whose number
    // each branch below checks for itself.
    std::string command = words[0];
    std::vector<std::string> files(words.begin() + 1, words.end());
    if (command == "check") {
        if (files.empty()) return usageError("check: no level file given");
        return checkFiles(files);
    }
    if (command == "to-text" || command == "from-text") {
        if (files.empty()) return usageError(command + ": no file given");
        if (files.size() > 1)
            return usageError(command + ": takes one file, not " + std::to_string(files.size()));
        return convertFile(files[0], command == "to-text");
    }
    if (command == "to-link") {
        if (files.empty()) return usageError("to-link: no level file given");
        if (files.size() > 2)
            return usageError("to-link: takes a level file and a page address, not " +
                              std::to_string(files.size()) + " words");
        const std::string page =
            files.size() == 2 ? files[1] : std::string(levelTool::defaultLinkPage);
        // levelFromLink cuts a link at its first '#', so one in the page would hide the level: in
        // p#x#level=DATA the fragment is x#level=DATA, which does not begin with "level=".
        if (page.find('#') != std::string::npos)
            return usageError("to-link: the page address may not hold a '#'");
        std::string bytes;
        if (!readWhole(files[0], bytes)) return exitProblems;
        return levelTool::printLevelLink(shownName(files[0]), bytes, page);
    }
    if (command == "from-link") {
        // OUT has no default, so writing to standard output takes an explicit "-".
        if (files.size() != 2) return usageError("from-link: give a link and the file to write");
        return levelTool::writeLinkedLevel(files[0], files[1]);
    }
    return usageError("unknown command '" + command + "'");
}
