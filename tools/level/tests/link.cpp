// gloz4-level to-link and from-link: a level as a page address and back.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "tools/level/levelLink.h"
#include "tools/level/tests/levelFixtures.h"
#include "tools/level/tests/toolRun.h"

namespace {

namespace fs = std::filesystem;

class Link : public toolRun::LevelToolTest {
protected:
    // The file names in the test folder other than the tool run's own.
    std::vector<std::string> folderNames() const {
        // Lists whatever a run leaves behind, a half-written or temporary file included, so that
        // tests can require an exact set of names.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            // These three hold the streams of the tool run and would otherwise appear in each
            // list.
            if (n != ".stdin" && n != ".stdout" && n != ".stderr") names.push_back(n);
        }
        // Directory iteration has no set order, and callers compare the result with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string cleanLevel() { return fixtures::levelFile(fixtures::cleanRows()); }

// A raw deflate stream of stored blocks, made by hand so that it leans on no
// deflater: each block its header byte, LEN and NLEN, then the bytes as they are.
std::string storedBlocks(const std::vector<std::string>& blocks) {
    std::string out;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::string& b = blocks[i];
        // LEN has 16 bits, so a block may hold at most 65535 bytes; the blocks used here are far
        // below that.
        const unsigned len = static_cast<unsigned>(b.size());
        // The lowest bit marks the last block and the two bits above it, both 0, mean stored. The
        // rest of the byte is padding, as the data of a stored block starts on a whole byte.
        out += static_cast<char>(i + 1 == blocks.size() ? 1 : 0);
        // LEN goes low byte first, then NLEN, its complement, in the same way. For a level of 840
        // bytes, 0x0348, the four bytes are 48 03 B7 FC, and with the header byte the block is 845
        // bytes long.
        out += static_cast<char>(len & 0xFF);
        out += static_cast<char>(len >> 8);
        out += static_cast<char>(~len & 0xFF);
        out += static_cast<char>((~len >> 8) & 0xFF);
        out += b;
    }
    return out;
}

// Many bytes raw-deflated by zlib into few: what a zip bomb is made of.
std::string deflatedBomb(size_t size) {
    const std::string bytes(size, '\x01');
    z_stream z{};
    // Negative window bits ask zlib for a raw stream without its header and checksum, the form
    // that the level links carry.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the worst case, so the single deflate call below can finish the
    // stream and return Z_STREAM_END.
    std::string out(deflateBound(&z, static_cast<uLong>(size)), '\0');
    // next_in may be declared without const, depending on how zlib is set up; deflate only reads
    // from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Drops the unused rest of the buffer, whose zero bytes would otherwise stand after the end of
    // the stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Takes bytes that are already deflated, so a test can put a stream into a link that to-link
// itself would not make.
std::string linkOf(const std::string& deflated) {
    return "gloz4-pc.html#level=" + levelTool::base64urlEncode(deflated);
}

TEST(LinkBase64url, EncodesAsRfc4648WithoutPadding) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The cases cover each remainder of the length by three, which decides whether the last group
    // has two, three or four characters. In the last one, FB FF splits into the six-bit values 62,
    // 63 and 60, which are '-', '_' and '8'.
    const std::vector<Case> cases = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"fooba", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy"},
        // The two characters where base64url differs from base64 (+ and /).
        {"\xFB\xFF", "-_8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(levelTool::base64urlEncode(c.bytes), c.text);
        std::string back;
        ASSERT_TRUE(levelTool::base64urlDecode(c.text, back));
        EXPECT_EQ(back, c.bytes);
    }
    std::string back;
    // Padding is not written but is accepted when it fills the last group up to four characters.
    EXPECT_TRUE(levelTool::base64urlDecode("Zg==", back));
    EXPECT_EQ(back, "f");
    // Padding that does not end on a group of four, a single character left over (six bits make no
    // byte), the two characters of plain base64, and a space.
    for (const char* bad : {"Zg=", "Zm9v=", "Z", "Zm9vY", "Zg+/", "Z g", "Zg==="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(levelTool::base64urlDecode(bad, back));
    }
}

TEST_F(Link, EveryShippedLevelRoundTripsByteForByteInALinkUnder1000Characters) {
    const fs::path levels = fs::path(GLOZ_SOURCE_DIR) / "levels";
    size_t longest = 0;
    std::string longestName;
    int count = 0;
    for (const auto& e : fs::directory_iterator(levels)) {
        if (e.path().extension() != ".glz") continue;
        // Counted so that a folder without levels fails below instead of passing with nothing
        // tested.
        ++count;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        toolRun::Result to = run({"to-link", e.path().string()});
        ASSERT_EQ(to.exitCode, 0) << to.err;
        EXPECT_EQ(to.err, "");
        ASSERT_FALSE(to.out.empty());
        ASSERT_EQ(to.out.back(), '\n');
        // The link is the output without its line end, which the lines before have made sure is
        // there.
        const std::string link = to.out.substr(0, to.out.size() - 1);
        // rfind with position 0 tests for a prefix only.
        EXPECT_EQ(link.rfind("gloz4-pc.html#level=", 0), 0u) << link;
        // The search starts at 20, the length of "gloz4-pc.html#level=", because the '.', '#' and
        // '=' of that part are outside the alphabet. '=' is not in the list, so padding would fail
        // too.
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-_",
                                         20),
                  std::string::npos)
            << link;
        EXPECT_LT(link.size(), 1000u);
        if (link.size() > longest) {
            longest = link.size();
            longestName = name;
        }
        toolRun::Result from = run({"from-link", link, "back.glz"});
        ASSERT_EQ(from.exitCode, 0) << from.err;
        EXPECT_EQ(from.out, "");
        EXPECT_EQ(from.err, "");
        // back.glz is written anew for each level, and the comparison is of raw bytes, line ends
        // included.
        EXPECT_EQ(toolRun::readFile(path("back.glz")), toolRun::readFile(e.path().string()));
    }
    EXPECT_GT(count, 0);
    std::printf("longest link of a shipped level: %zu characters (%s)\n", longest,
                longestName.c_str());
    // Keeps the figure in the test report as well as in the printed output.
    RecordProperty("longestLink", static_cast<int>(longest));
}

TEST_F(Link, FromLinkTakesAWholeAddressOrItsFragment) {
    const std::string level = cleanLevel();
    const std::string source = file("clean.glz", level);
    toolRun::Result to = run({"to-link", source, "https://example.org/g/gloz4-palm.html"});
    ASSERT_EQ(to.exitCode, 0) << to.err;
    const std::string prefix = "https://example.org/g/gloz4-palm.html#level=";
    ASSERT_EQ(to.out.rfind(prefix, 0), 0u) << to.out;
    // Cuts the prefix in front and the one line end behind.
    const std::string data = to.out.substr(prefix.size(), to.out.size() - prefix.size() - 1);
    std::string padded = data;
    while (padded.size() % 4 != 0) padded += '=';
    // The same data as a whole address, with another page, as a bare fragment with and without
    // '#', between other fields joined by '&', and with padding.
    const std::vector<std::string> forms = {
        prefix + data,
        "gloz4-pc.html#level=" + data,
        "#level=" + data,
        "level=" + data,
        "file:///home/a/gloz4-pc.html?x=1#speed=2&level=" + data + "&from=editor",
        "level=" + padded,
    };
    for (const auto& link : forms) {
        SCOPED_TRACE(link);
        // Removes the result of the form before, which would otherwise let a run that wrote
        // nothing pass.
        fs::remove(path("out.glz"));
        toolRun::Result r = run({"from-link", link, "out.glz"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(toolRun::readFile(path("out.glz")), level);
    }
    // Standard output for "-".
    toolRun::Result r = run({"from-link", "#level=" + data, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, level);
}

TEST_F(Link, DamagedLinksSayWhatIsWrongAndWriteNothing) {
    const std::string level = cleanLevel();
    std::string noStart = level;
    // The fixture has one tile of code 1, its start; a space takes its place, so the length stays
    // the same.
    std::replace(noStart.begin(), noStart.end(), '\x01', ' ');
    struct Case {
        std::string what;
        std::string link;
        std::string words;
    };
    // The byte 07 has the last-block bit set and both type bits, a type that deflate reserves.
    // Cutting at 300 leaves the 5 header bytes and 295 of the 840 that LEN promises. Cutting at
    // 845 keeps the level's block whole but drops the final empty one, so the stream has all its
    // data and still no end. Two levels make 1680 bytes, over the limit of 1024, and the bomb
    // inflates to 4 MiB.
    const std::vector<Case> cases = {
        {"no fragment", "https://example.org/gloz4-pc.html", "carries no level"},
        {"another key", "gloz4-pc.html#lvl=abcd", "carries no level"},
        {"a character outside base64url", "#level=ab*d", "not base64url"},
        {"base64 with + and /", "#level=ab+/", "not base64url"},
        {"an impossible length", "#level=abcde", "not base64url"},
        {"padding that makes no whole group", "#level=abc==", "not base64url"},
        {"no data", "#level=", "does not inflate"},
        {"a reserved block type", linkOf("\x07"), "does not inflate"},
        {"a stream cut short", linkOf(storedBlocks({level}).substr(0, 300)), "does not inflate"},
        {"bytes after the stream's end", linkOf(storedBlocks({level}) + "x"), "does not inflate"},
        {"a level that is not the last block", linkOf(storedBlocks({level, ""}).substr(0, 845)),
         "does not inflate"},
        {"more than a level", linkOf(storedBlocks({level, level})), "more than the 1024 bytes"},
        {"a bomb", linkOf(deflatedBomb(size_t{4} << 20)), "more than the 1024 bytes"},
        {"nothing inflated", linkOf(storedBlocks({""})), "not a level: it is empty"},
        {"no start tile", linkOf(storedBlocks({noStart})), "not a level: it has no start tile"},
    };
    file("kept.glz", "old bytes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A name not in use, a file that exists and standard output: a refused link must leave all
        // three untouched.
        for (const std::string out : {"new.glz", "kept.glz", "-"}) {
            SCOPED_TRACE(out);
            toolRun::Result r = run({"from-link", c.link, out});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("damaged level link: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
            // Rules out new.glz and also any temporary file left in the folder.
            EXPECT_EQ(folderNames(), std::vector<std::string>{"kept.glz"});
            EXPECT_EQ(toolRun::readFile(path("kept.glz")), "old bytes");
        }
    }
}

TEST_F(Link, ALevelOfTheMostBytesALinkHoldsTravels) {
    std::string level = cleanLevel();
    level.resize(levelTool::maxLinkedLevel, 'x');
    toolRun::Result to = run({"to-link", file("long.glz", level)});
    ASSERT_EQ(to.exitCode, 0) << to.err;
    toolRun::Result from = run({"from-link", to.out.substr(0, to.out.size() - 1), "back.glz"});
    ASSERT_EQ(from.exitCode, 0) << from.err;
    EXPECT_EQ(toolRun::readFile(path("back.glz")), level);
}

TEST_F(Link, ToLinkRefusesWhatCannotTravel) {
    std::string level = cleanLevel();
    std::string tooLong = level;
    // One byte over the limit, the nearest size that must be refused.
    tooLong.resize(levelTool::maxLinkedLevel + 1, 'x');
    std::string noStart = level;
    std::replace(noStart.begin(), noStart.end(), '\x01', ' ');
    struct Case {
        std::string name;
        std::string bytes;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"empty.glz", "", "it is empty"},
        {"long.glz", tooLong, "it has 1025 bytes, more than the 1024"},
        {"nostart.glz", noStart, "it has no start tile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolRun::Result r = run({"to-link", file(c.name, c.bytes)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        // The message must give the file's name as it was passed, followed by the reason.
        EXPECT_NE(r.err.find(path(c.name) + " cannot travel as a level link: " + c.words),
                  std::string::npos)
            << r.err;
    }
    toolRun::Result missing = run({"to-link", path("missing.glz")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read " + path("missing.glz")), std::string::npos);
    // Standard input, as for the other commands.
    toolRun::Result in = run({"to-link", "-"}, level);
    EXPECT_EQ(in.exitCode, 0) << in.err;
    EXPECT_EQ(in.out.rfind("gloz4-pc.html#level=", 0), 0u);
}

TEST_F(Link, BadUsageExitsWithTwo) {
    // A real, sound level, so that the number or form of the words is the one thing to object to.
    const std::string level = file("a.glz", cleanLevel());
    struct Case {
        std::vector<std::string> args;
        std::string words;
    };
    // A page with '#' is refused because the link adds its own "#level=" to it. The from-link
    // cases have one word, two words and four, where it takes three with the command.
    const std::vector<Case> cases = {
        {{"to-link"}, "no level file"},
        {{"to-link", level, "page.html", "more"}, "not 3 words"},
        {{"to-link", level, "page.html#x"}, "may not hold a '#'"},
        {{"from-link"}, "give a link and the file to write"},
        {{"from-link", "#level=abcd"}, "give a link and the file to write"},
        {{"from-link", "#level=abcd", "a", "b"}, "give a link and the file to write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        toolRun::Result r = run(c.args);
        // Wrong usage gives 2, apart from the 1 of a level or link that is refused.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
    toolRun::Result help = run({"--help"});
    for (const char* words : {"to-link FILE [PAGE-URL]", "from-link LINK OUT", "base64url"})
        EXPECT_NE(help.out.find(words), std::string::npos) << words;
}

TEST_F(Link, FromLinkReplacesARegularFileWholeAndKeepsItsMode) {
    const std::string level = cleanLevel();
    toolRun::Result to = run({"to-link", file("clean.glz", level)});
    const std::string link = to.out.substr(0, to.out.size() - 1);
    // 2000 bytes are more than the level's 840, so writing over the old file without shortening it
    // would leave a tail of 'o'.
    const std::string out = file("old.glz", std::string(2000, 'o'));
    // The mode is set by hand so that it can be told from the one a new file would commonly get.
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    toolRun::Result r = run({"from-link", link, "old.glz"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(toolRun::readFile(out), level);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"clean.glz", "old.glz"}));
    // A new file in a folder given by path, with the mode the umask leaves.
    fs::create_directory(path("sub"));
    r = run({"from-link", link, path("sub/new.glz")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(toolRun::readFile(path("sub/new.glz")), level);
    ASSERT_EQ(::stat(path("sub/new.glz").c_str(), &st), 0);
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022, for example, a new file gets 0644.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(Link, FromLinkNeverReplacesWhatIsNotARegularFile) {
    toolRun::Result to = run({"to-link", file("clean.glz", cleanLevel())});
    const std::string link = to.out.substr(0, to.out.size() - 1);
    file("target.glz", "target bytes");
    fs::create_directory(path("folder"));
    // The target is relative to the folder of the link, so it names the target.glz written above.
    fs::create_symlink("target.glz", path("link.glz"));
    ASSERT_EQ(::mkfifo(path("fifo.glz").c_str(), 0600), 0);
    // Taken after everything is set up, so any name that a run adds or removes shows as a
    // difference.
    const std::vector<std::string> before = folderNames();
    for (const char* name : {"folder", "link.glz", "fifo.glz"}) {
        SCOPED_TRACE(name);
        toolRun::Result r = run({"from-link", link, name});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(std::string("cannot write ") + name + ": not a regular file"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(folderNames(), before);
    }
    // The link must still be a link and its target unchanged: the tool neither replaces it nor
    // writes through it.
    EXPECT_TRUE(fs::is_symlink(path("link.glz")));
    EXPECT_TRUE(fs::is_directory(path("folder")));
    EXPECT_EQ(toolRun::readFile(path("target.glz")), "target bytes");
    // The folder does not exist. The reason after the colon is left open here.
    toolRun::Result r = run({"from-link", link, "nowhere/new.glz"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write nowhere/new.glz: "), std::string::npos) << r.err;
}

TEST_F(Link, NamesInMessagesReachTheTerminalAsGlyphs) {
    const std::string name = "\x1b]2;x\x07.glz";
    // The empty file is refused, which makes the tool print the name with its escape character.
    toolRun::Result r = run({"to-link", file(name, "")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot travel as a level link"), std::string::npos) << r.err;
    const std::string folder = "\x1b[?1000h";
    fs::create_directory(path(folder));
    toolRun::Result to = run({"to-link", file("clean.glz", cleanLevel())});
    // The output named is an existing folder, so from-link refuses it and has to print that name
    // too.
    r = run({"from-link", to.out.substr(0, to.out.size() - 1), folder});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

}  // namespace
