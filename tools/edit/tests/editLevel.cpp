// The editor's level: the grid the game reads, the shipped form, undo and redo,
// and a save that never loses the old file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cp437.h"
#include "tests/termFixtures_term.h"
#include "tools/edit/editLevel.h"
#include "tools/edit/tileTexts.h"
#include "tools/level/levelCheck.h"

namespace {

using namespace termtest;

// Levels are read straight from the source tree, so a level added there is covered without
// touching the test.
const fs::path shippedDir = fs::path(GLOZ_SOURCE_DIR) / "levels";

TEST(EditLevel, EveryShippedLevelComesBackByteForByte) {
    // Counts the levels compared, because an empty folder would otherwise let the loop pass
    // without checking anything.
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(shippedDir)) {
        if (entry.path().extension() != ".glz") continue;
        const std::string bytes = readFile(entry.path());
        EXPECT_EQ(edit::bytesOfGrid(edit::gridOfBytes(bytes)), bytes) << entry.path();
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// Each odd line must stay in its own row: the five characters past column 40 of the long line are
// dropped, so f still lands at row 3, column 0.
TEST(EditLevel, ReadsAFileAsTheGameDoes) {
    // LF alone, a CR inside a line, a short line, a long one, and a Ctrl-Z that ends it.
    std::string bytes = "ab\r\nc\rd\n" + std::string(45, 'e') + "\nf\x1Ag\n";
    const edit::Grid g = edit::gridOfBytes(bytes);
    EXPECT_EQ(g.cell[0][0], 'a');
    EXPECT_EQ(g.cell[0][1], 'b');
    EXPECT_EQ(g.cell[0][2], 0) << "a short line is closed by code 0";
    EXPECT_EQ(g.cell[1][0], 'c');
    EXPECT_EQ(g.cell[1][1], 'd') << "the CR is dropped";
    EXPECT_EQ(g.cell[2][39], 'e');
    EXPECT_EQ(g.cell[3][0], 'f');
    EXPECT_EQ(g.cell[3][1], 0) << "the Ctrl-Z ended the file";
    EXPECT_EQ(g.cell[19][0], 0) << "missing lines";
    const std::string saved = edit::bytesOfGrid(g);
    // Twenty rows of 40 tiles plus CR and LF make 840 bytes; a row's line end starts at y * 42 +
    // 40, which is 40 for the first row and 838 for the last.
    ASSERT_EQ(saved.size(), 20u * 42u);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(saved.substr(y * 42 + 40, 2), "\r\n");
}

TEST(EditLevel, NewLevelIsAClosedBoxThatOnlyLacksStartAndMaker) {
    const auto problems = levelTool::checkLevel(edit::bytesOfGrid(edit::newGrid())).shown;
    // Must be an ASSERT, since the lines below index both entries.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].message, "no start tile (code 1); a level has exactly one");
    EXPECT_EQ(problems[1].message, "no maker (code 157); a level has 1 to 32");
}

TEST(EditLevel, UndoAndRedoOneChangeAtATime) {
    const edit::Grid start = edit::newGrid();
    edit::History h(start);
    EXPECT_FALSE(h.undo());
    EXPECT_TRUE(h.place(3, 4, tileDiamond));
    // A placement that changes nothing must not become a step, or the undo counts below would be
    // off by one.
    EXPECT_FALSE(h.place(3, 4, tileDiamond)) << "the cell holds it already";
    EXPECT_TRUE(h.place(5, 6, tileStart));
    EXPECT_TRUE(h.place(3, 4, tileMoney));
    // Takes back the money only, so the cell returns to the diamond it held before, not to empty.
    // The grid is indexed row first: place(3, 4) is cell[4][3].
    EXPECT_TRUE(h.undo());
    EXPECT_EQ(h.grid().cell[4][3], tileDiamond);
    // After an undo the last position is that of the change taken back.
    EXPECT_EQ(h.lastX(), 3);
    EXPECT_EQ(h.lastY(), 4);
    EXPECT_TRUE(h.undo());
    EXPECT_EQ(h.grid().cell[6][5], tileEmpty);
    EXPECT_TRUE(h.redo());
    EXPECT_EQ(h.grid().cell[6][5], tileStart);
    EXPECT_TRUE(h.undo());
    EXPECT_TRUE(h.undo());
    EXPECT_FALSE(h.undo());
    EXPECT_EQ(h.grid(), start);
    // Only the diamond is back at this point; the start and the money could still be redone until
    // the heart is placed.
    EXPECT_TRUE(h.redo());
    EXPECT_TRUE(h.place(1, 1, tileHeart));
    EXPECT_FALSE(h.redo()) << "a new change ends what could be redone";
}

TEST(EditLevel, EveryPaletteTileHasItsOwnKeyAndCode) {
    for (int i = 0; i < edit::numPaletteTiles; ++i) {
        const edit::TileInfo& t = edit::paletteTiles[i];
        // Compares addresses, not contents: if two entries shared a key or a code, the lookup
        // could return only one of them and the check would fail for the other.
        EXPECT_EQ(edit::tileOfKey(t.key), &t) << t.name;
        EXPECT_EQ(edit::tileOfCode(t.code), &t) << t.name;
        // "L:C g name: role" fits the 40-column info row.
        EXPECT_LE(8 + std::string(t.name).size() + 2 + std::string(t.role).size(), 40u) << t.name;
    }
}

TEST(EditLevel, SaveReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    const fs::path file = dir.path / "level.glz";
    std::ofstream(file) << "old";
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement
    // that merely took the default would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(edit::saveFile(file.string(), "new bytes", error)) << error;
    EXPECT_EQ(readFile(file), "new bytes");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1)
        << "no temporary file left";
}

TEST(EditLevel, SaveCreatesANewFileAndStepsAroundATakenTemporaryName) {
    TempDir dir;
    const fs::path file = dir.path / "fresh.glz";
    // A folder where the first temporary name would go.
    fs::create_directory(dir.path / (".fresh.glz.save-" + std::to_string(getpid()) + "-0"));
    std::string error;
    // The save runs in this very process, so the pid in the blocked name is the one it uses
    // itself.
    ASSERT_TRUE(edit::saveFile(file.string(), "x", error)) << error;
    EXPECT_EQ(readFile(file), "x");
}

// A save that cannot finish leaves the old file as it was, removes its
// temporary file and says why; these failures hold for root too.
TEST(EditLevel, FailedSaveKeepsTheOldFileAndSaysWhy) {
    struct Case {
        const char* what;
        std::string name;
        std::string reason;
    };
    // The long name has 254 characters, just within the usual limit of 255, so the old file can be
    // created; the leading dot and the .save- suffix push the temporary name past it.
    const Case cases[] = {
        // The temporary name, longer than the file's, is longer than a name may be.
        {"temporary name too long", std::string(250, 'n') + ".glz", "File name too long"},
        // The target is a folder: the rename cannot replace it.
        {"a folder in the way", "folder.glz", "Is a directory"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir.path / c.name;
        if (c.name == "folder.glz") {
            fs::create_directory(file);
            // A file inside the folder lets the test see that the failed save left its contents
            // alone.
            std::ofstream(file / "inside") << "old";
        } else {
            std::ofstream(file) << "old";
        }
        std::string error;
        EXPECT_FALSE(edit::saveFile(file.string(), "new", error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        if (c.name == "folder.glz")
            EXPECT_EQ(readFile(file / "inside"), "old");
        else
            EXPECT_EQ(readFile(file), "old") << c.what;
        // The iterator does not descend, so the level or the folder itself counts as the one entry
        // in both cases.
        const auto left = std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{});
        EXPECT_EQ(left, 1) << c.what << ": the temporary file is gone";
    }
}

TEST(EditLevel, FailedSaveInAFolderThatMayNotBeWritten) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    TempDir dir;
    const fs::path sub = dir.path / "locked";
    fs::create_directory(sub);
    std::ofstream(sub / "level.glz") << "old";
    // Without write permission no temporary file can be created here, while read and search still
    // let the test read the old level back.
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(edit::saveFile((sub / "level.glz").string(), "new", error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(readFile(sub / "level.glz"), "old");
    // Gives write permission back so that the folder can be emptied and removed. The checks above
    // are EXPECTs, so a failed one still reaches this line.
    fs::permissions(sub, fs::perms::owner_all);
}

// Both manual pages carry the legend the editor's F1 shows: each tile's glyph,
// key, name, code and what it does, in the same words.
TEST(EditLevel, TheManualPagesLegendIsTheEditorsOwn) {
    for (const char* page : {"builds/install/gloz4.6", "builds/install/gloz4-level.1"}) {
        const std::string text = readFile(fs::path(GLOZ_SOURCE_DIR) / page);
        ASSERT_FALSE(text.empty()) << page;
        for (int i = 0; i < edit::numPaletteTiles; ++i) {
            const edit::TileInfo& t = edit::paletteTiles[i];
            std::string glyph = "(blank)";
            if (t.code != tileEmpty) {
                // The glyph as groff's escape of its Unicode code point.
                const std::string utf8 = platform::cp437ToUtf8(t.code);
                uint32_t cp = static_cast<unsigned char>(utf8[0]);
                if (utf8.size() > 1) {
                    // Keeps the payload bits of the UTF-8 lead byte: the mask is 0x1F for two
                    // bytes and 0x0F for three. The diamond, E2 99 A6, starts as 2, grows to 0x99
                    // and ends as 0x2666, since each following byte adds six bits.
                    cp &= 0xFFu >> (utf8.size() + 1);
                    for (size_t k = 1; k < utf8.size(); ++k)
                        cp = cp << 6 | (static_cast<unsigned char>(utf8[k]) & 0x3F);
                }
                char esc[16];
                // At least four hex digits, padded with zeros: a dollar sign gives \[u0024], the
                // diamond \[u2666].
                std::snprintf(esc, sizeof esc, "\\[u%04X]", cp);
                glyph = esc;
            }
            const std::string key = t.key == ' ' ? "Space" : std::string(1, t.key);
            // The whole entry is matched, line breaks included, so a changed word, a different
            // spacing or text added after the description on its line fails the test.
            const std::string entry = ".B \"" + glyph + "  " + key + "  " + t.name + "\"\nCode " +
                                      std::to_string(t.code) + ". " + edit::tilePlayText(t.code) +
                                      "\n";
            EXPECT_NE(text.find(entry), std::string::npos) << page << ": " << entry;
        }
    }
}

}  // namespace
