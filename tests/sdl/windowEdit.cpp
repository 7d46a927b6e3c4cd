// gloz4-edit-sdl, the level editor in a window: keys and Ctrl keys from X key
// events, clicks of the mouse on the map, the ways out, and a test run in the
// window game.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/sdl/levels.h"
#include "tests/sdl/session.h"

namespace {

using xs::Present;

// Screen rows, 0-based: the cursor's line and the two message rows.
constexpr int infoRow = 22;
constexpr int checkRow = 23;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool startsWith(const Present& p, int row, const std::string& text) {
    return p.rows.size() > static_cast<size_t>(row) && p.rows[row].rfind(text, 0) == 0;
}

// The message rows as one text, as the editor breaks it at blanks.
std::string message(const Present& p) {
    std::string m;
    for (int r = infoRow; r < 25 && r < static_cast<int>(p.rows.size()); ++r) {
        std::string row = p.rows[r];
        while (!row.empty() && row.back() == ' ') row.pop_back();
        if (row.empty()) continue;
        m += (m.empty() || m.back() == ' ' ? "" : " ") + row;
    }
    return m;
}

// The windows on the screen whose name begins "Gloz IV" and the programs that
// own them.
std::vector<std::pair<::Window, std::string>> glozWindows(const xs::XServer& x) {
    std::vector<std::pair<::Window, std::string>> found;
    const std::string cmd =
        "DISPLAY=" + x.display() + " xdotool search --onlyvisible --name '^Gloz IV' 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return found;
    unsigned long id = 0;
    while (std::fscanf(p, "%lu", &id) == 1) found.push_back({id, ""});
    pclose(p);
    for (auto& [w, program] : found) {
        const std::string pidCmd = "DISPLAY=" + x.display() + " xdotool getwindowpid " +
                                   std::to_string(w) + " 2>/dev/null";
        std::FILE* q = popen(pidCmd.c_str(), "r");
        int pid = 0;
        if (q && std::fscanf(q, "%d", &pid) == 1) {
            std::error_code ec;
            program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec)
                          .filename()
                          .string();
        }
        if (q) pclose(q);
    }
    return found;
}

class WindowEdit : public testing::Test {
protected:
    void SetUp() override {
        XS_NEED_TOOLS();
        server = std::make_unique<xs::XServer>();
        ASSERT_TRUE(server->ok()) << "Xvfb did not start";
        dir = xs::freshDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    void TearDown() override {
        editor.reset();
        xs::dropDir(dir, HasFailure());
    }

    // The editor on file, its window shown and focused.
    void start(const std::string& file) {
        editor = std::make_unique<xs::Game>(server.get(), GLOZ_EDIT_SDL,
                                            std::vector<std::string>{file}, dir);
        window = editor->window();
        ASSERT_NE(window, 0u) << editor->err();
        ASSERT_TRUE(editor->waitPresent([](const Present& p) { return !message(p).empty(); }));
        xs::focus(*server, window);
    }

    bool waitLine(const std::string& start, Present* got = nullptr) {
        return editor->waitPresent([&](const Present& p) { return startsWith(p, infoRow, start); },
                                   got);
    }
    bool waitSays(const std::string& text) {
        return editor->waitPresent(
            [&](const Present& p) { return message(p).find(text) != std::string::npos; });
    }

    // A click of the main button on the text cell col, row (1-based). The
    // window is a whole multiple of 640 x 480, so the picture fills it.
    void click(int col, int row) {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(server->x(), window, &a));
        ASSERT_EQ(a.width * 3, a.height * 4) << a.width << " x " << a.height;
        ASSERT_EQ(a.width % 640, 0) << a.width;
        const int x = (2 * col - 1) * a.width / 80;
        const int y = (2 * row - 1) * a.height / 50;
        ASSERT_EQ(server->xdotool("mousemove --window " + std::to_string(window) + " " +
                                  std::to_string(x) + " " + std::to_string(y) + " click 1"),
                  0);
    }

    // The window point at the middle of the text cell col, row (1-based).
    std::pair<int, int> pointOf(int col, int row) {
        XWindowAttributes a;
        XGetWindowAttributes(server->x(), window, &a);
        return {(2 * col - 1) * a.width / 80, (2 * row - 1) * a.height / 50};
    }
    void rightClick(int col, int row) {
        const auto [x, y] = pointOf(col, row);
        ASSERT_EQ(server->xdotool("mousemove --window " + std::to_string(window) + " " +
                                  std::to_string(x) + " " + std::to_string(y) + " click 3"),
                  0);
    }
    // The main button pressed on one cell, moved over to another and let go.
    void drag(int col, int row, int toCol, int toRow) {
        const auto [x, y] = pointOf(col, row);
        const auto [tx, ty] = pointOf(toCol, toRow);
        const std::string w = std::to_string(window);
        ASSERT_EQ(server->xdotool("mousemove --window " + w + " " + std::to_string(x) + " " +
                                  std::to_string(y) + " mousedown 1"),
                  0);
        // In steps, as a hand moves it, so that every cell between sees the pointer.
        for (int i = 1; i <= 8; ++i)
            server->xdotool("mousemove --window " + w + " " + std::to_string(x + (tx - x) * i / 8) +
                            " " + std::to_string(y + (ty - y) * i / 8));
        ASSERT_EQ(server->xdotool("mouseup 1"), 0);
    }

    std::unique_ptr<xs::XServer> server;
    std::unique_ptr<xs::Game> editor;
    std::string dir;
    ::Window window = 0;
};

TEST_F(WindowEdit, AKeyPlacesATileCtrlSSavesItAndAClickPlacesThePen) {
    xs::writeLevel(dir + "/room.glz", xs::room);
    const std::string original = slurp(dir + "/room.glz");
    start("room.glz");
    ASSERT_TRUE(editor->waitPresent(
        [](const Present& p) { return startsWith(p, checkRow, "No problems."); }));
    // From 2:2, three down and four right is line 5, column 6; the tile placed
    // steps the cursor on to the right.
    server->xdotool("key Down Down Down Right Right Right Right d");
    ASSERT_TRUE(waitLine("5:7 "));
    server->xdotool("key ctrl+s");
    ASSERT_TRUE(waitSays("Saved room.glz."));
    std::string expected = original;
    expected[4 * 42 + 5] = '\x04';
    EXPECT_EQ(slurp(dir + "/room.glz"), expected);

    // The pen is the diamond the key placed.
    struct Case {
        int col, row;
        const char* line;
    };
    for (const Case& c : {Case{12, 9, "9:12 ♦ diamond"}, Case{40, 20, "20:40 ♦"}}) {
        click(c.col, c.row);
        Present p;
        ASSERT_TRUE(waitLine(c.line, &p)) << c.line << ": " << message(p);
    }
    // A right click takes the tile under it as the pen, a wall here.
    rightClick(21, 20);
    click(13, 9);
    ASSERT_TRUE(waitLine("9:13 █"));
    click(1, 1);
    ASSERT_TRUE(waitLine("1:1 █"));
    // A click off the map leaves the cursor where it was; keys act there.
    click(20, 25);
    server->xdotool("key Right");
    ASSERT_TRUE(waitLine("1:2 █"));
    server->xdotool("key ctrl+s");
    ASSERT_TRUE(waitSays("Saved room.glz."));
    for (int at : {8 * 42 + 11, 19 * 42 + 39}) expected[static_cast<size_t>(at)] = '\x04';
    expected[8 * 42 + 12] = '\xdb';
    server->xdotool("key ctrl+q");
    EXPECT_EQ(editor->waitExit(), 0) << "saved: Ctrl-Q quits at once";
    EXPECT_EQ(slurp(dir + "/room.glz"), expected);
}

// Ctrl-C and the close button end the editor in a window as a Ctrl-C ends it
// in a terminal: unsaved changes go to a file beside the level.
TEST_F(WindowEdit, CtrlCAndTheCloseButtonKeepUnsavedChangesBesideTheLevel) {
    struct Case {
        const char* how;
        int status;
    };
    for (const Case& c : {Case{"ctrl+c", 130}, Case{"close", 0}}) {
        SCOPED_TRACE(c.how);
        xs::writeLevel(dir + "/room.glz", xs::room);
        std::filesystem::remove(dir + "/room.glz.unsaved");
        const std::string original = slurp(dir + "/room.glz");
        start("room.glz");
        server->xdotool("key Down Right d");
        ASSERT_TRUE(waitLine("3:4 "));
        if (std::string(c.how) == "close")
            xs::closeWindow(*server, window);
        else
            server->xdotool("key " + std::string(c.how));
        EXPECT_EQ(editor->waitExit(), c.status);
        EXPECT_EQ(editor->err(), "gloz4-edit-sdl: unsaved changes kept in room.glz.unsaved\n");
        EXPECT_EQ(slurp(dir + "/room.glz"), original);
        std::string expected = original;
        expected[2 * 42 + 2] = '\x04';
        EXPECT_EQ(slurp(dir + "/room.glz.unsaved"), expected);
    }
}

// Every way out of the window editor keeps a real edit beside the level, and
// nothing where nothing was edited: a level with LF line ends (which only a
// save would rewrite) left as it was, or a new level never changed.
struct WindowWayOut {
    const char* name;
    int signal;       // 0: from the window instead
    const char* how;  // "close", or the keys
    int exitCode;
};

void PrintTo(const WindowWayOut& w, std::ostream* os) { *os << w.name; }

const WindowWayOut windowWaysOut[] = {
    {"Hangup", SIGHUP, "", 128 + SIGHUP},
    {"Terminate", SIGTERM, "", 128 + SIGTERM},
    {"Interrupt", SIGINT, "", 128 + SIGINT},
    {"CloseButton", 0, "close", 0},
    {"CtrlC", 0, "ctrl+c", 130},
};

class WindowEditWayOut : public WindowEdit, public testing::WithParamInterface<WindowWayOut> {
protected:
    void leave() {
        const WindowWayOut& w = GetParam();
        if (w.signal != 0)
            kill(editor->pid(), w.signal);
        else if (std::string(w.how) == "close")
            xs::closeWindow(*server, window);
        else
            server->xdotool("key " + std::string(w.how));
    }
};

TEST_P(WindowEditWayOut, KeepsARealEditAndNothingElse) {
    const WindowWayOut& w = GetParam();
    xs::writeLevel(dir + "/room.glz", xs::room);
    const std::string original = slurp(dir + "/room.glz");
    start("room.glz");
    // The diamond steps the cursor on; Left brings it back to show it.
    server->xdotool("key Down Right d Left");
    ASSERT_TRUE(waitLine("3:3 ♦ diamond"));
    leave();
    EXPECT_EQ(editor->waitExit(), w.exitCode);
    EXPECT_EQ(editor->err(), "gloz4-edit-sdl: unsaved changes kept in room.glz.unsaved\n");
    EXPECT_EQ(slurp(dir + "/room.glz"), original);
    std::string expected = original;
    expected[2 * 42 + 2] = '\x04';
    EXPECT_EQ(slurp(dir + "/room.glz.unsaved"), expected);
    EXPECT_FALSE(std::filesystem::exists(dir + "/.room.glz.unsaved.save-" +
                                         std::to_string(editor->pid()) + "-0"));

    for (const bool newLevel : {false, true}) {
        SCOPED_TRACE(newLevel ? "new level" : "LF line ends");
        const std::string file = newLevel ? "new.glz" : "lf.glz";
        std::string lf = original;
        lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
        if (!newLevel) std::ofstream(dir + "/" + file, std::ios::binary) << lf;
        start(file);
        // Something shown, nothing changed.
        server->xdotool("key Down");
        ASSERT_TRUE(waitLine("3:2 "));
        leave();
        EXPECT_EQ(editor->waitExit(), w.exitCode);
        EXPECT_EQ(editor->err(), "");
        EXPECT_FALSE(std::filesystem::exists(dir + "/" + file + ".unsaved"));
        EXPECT_EQ(std::filesystem::exists(dir + "/" + file), !newLevel);
        if (!newLevel) {
            EXPECT_EQ(slurp(dir + "/" + file), lf);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowEditExits, WindowEditWayOut, testing::ValuesIn(windowWaysOut),
                         [](const testing::TestParamInfo<WindowWayOut>& info) {
                             return std::string(info.param.name);
                         });

// Without a display the editor never starts: nothing edited, nothing written.
TEST_F(WindowEdit, WithoutADisplayWritesNothing) {
    std::string lf = "";
    for (int y = 0; y < 20; ++y) lf += std::string(40, '#') + "\n";
    std::ofstream(dir + "/lf.glz", std::ios::binary) << lf;
    for (const char* file : {"lf.glz", "new.glz"}) {
        SCOPED_TRACE(file);
        xs::Game g(nullptr, GLOZ_EDIT_SDL, {file}, dir);
        EXPECT_EQ(g.waitExit(), 1);
        EXPECT_EQ(g.err(),
                  "gloz4-edit-sdl: needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
    }
    EXPECT_EQ(slurp(dir + "/lf.glz"), lf);
    EXPECT_FALSE(std::filesystem::exists(dir + "/lf.glz.unsaved"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/new.glz"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/new.glz.unsaved"));
}

// A level named with escape bytes: the line on standard error shows them as
// glyphs, so that no byte of the name steers the terminal the editor came from.
TEST_F(WindowEdit, ANameWithEscapeBytesIsSaidInGlyphs) {
    const std::string name = "\x1b]2;PWNED\a\x1b[?1000h.glz";
    xs::writeLevel(dir + "/" + name, xs::room);
    start(name);
    // The diamond steps the cursor on; Left brings it back to show it.
    server->xdotool("key Down Right d Left");
    ASSERT_TRUE(waitLine("3:3 ♦ diamond"));
    xs::closeWindow(*server, window);
    EXPECT_EQ(editor->waitExit(), 0);
    EXPECT_EQ(editor->err(),
              "gloz4-edit-sdl: unsaved changes kept in ←]2;PWNED•←[?1000h.glz.unsaved\n");
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + name + ".unsaved"));
}

// T plays the level in gloz4-pc-sdl, the window game beside the editor; the
// editor's window is hidden meanwhile and comes back, the same window, with the
// offer of a proof.
TEST_F(WindowEdit, TestRunPlaysInTheWindowGameAndComesBack) {
    std::vector<std::string> step = xs::room;
    // Gloz one step left of the exit, no diamond, the maker walled in.
    step[1] = "█" + std::string(34, ' ') + "███¥█";
    step[2] = "█" + std::string(34, ' ') + "█████";
    for (int y = 12; y < 18; ++y) step[y] = "█" + std::string(38, ' ') + "█";
    step[18] = "█   ☺§" + std::string(33, ' ') + "█";
    xs::writeLevel(dir + "/step.glz", step);
    start("step.glz");
    const ::Window before = window;
    server->xdotool("key t");
    // The game's own window, owned by the window game; the editor's is hidden.
    std::vector<std::pair<::Window, std::string>> windows;
    ASSERT_TRUE(xs::waitFor([&] {
        windows = glozWindows(*server);
        return windows.size() == 1 && windows[0].second == "gloz4-pc-sdl";
    })) << windows.size()
        << " windows";
    ASSERT_TRUE(editor->waitPresent([](const Present& p) {
        for (const std::string& r : p.rows)
            if (r.find("Gloz 4.0g Beta") != std::string::npos) return true;
        return false;
    }));
    xs::focus(*server, windows[0].first);
    server->xdotool("key Right");
    // The editor's window back on the screen.
    ASSERT_TRUE(xs::waitFor([&] {
        windows = glozWindows(*server);
        if (windows.size() != 1 || windows[0].second != "gloz4-edit-sdl") return false;
        window = windows[0].first;
        return true;
    })) << windows.size()
        << " windows";
    EXPECT_EQ(window, before) << "the window is kept, not made anew";
    ASSERT_TRUE(waitSays("Keep the keys as ./proofs/step.keys? (y/n)"));
    ASSERT_TRUE(waitSays("A win! Test run won in "));
    xs::focus(*server, window);
    server->xdotool("key y");
    ASSERT_TRUE(waitSays("Kept ./proofs/step.keys."));
    const std::string proof = slurp(dir + "/proofs/step.keys");
    EXPECT_NE(proof.find(" Right down\n"), std::string::npos) << proof;
    EXPECT_EQ(proof.rfind("# step: a test run in gloz4-edit-sdl that won\n", 0), 0u) << proof;
    server->xdotool("key Escape");
    EXPECT_EQ(editor->waitExit(), 0);
}

// A drag of the main button paints the pen's tile on every cell it crosses,
// and one undo takes the whole stroke back.
TEST_F(WindowEdit, ADragPaintsARowAndOneUndoTakesItBack) {
    xs::writeLevel(dir + "/room.glz", xs::room);
    const std::string original = slurp(dir + "/room.glz");
    start("room.glz");
    // The pen from the palette: the money, 7th of the first row.
    click(19, 21);
    drag(5, 6, 16, 6);
    Present p;
    ASSERT_TRUE(editor->waitPresent(
        [](const Present& q) {
            return q.rows.size() > 5 && q.rows[5].find("$$$$$$$$$$$$") != std::string::npos;
        },
        &p))
        << (p.rows.size() > 5 ? p.rows[5] : "");
    EXPECT_EQ(p.rows[5], "█   $$$$$$$$$$$$                       █");
    server->xdotool("key ctrl+s");
    ASSERT_TRUE(waitSays("Saved room.glz."));
    std::string expected = original;
    for (int x = 4; x < 16; ++x) expected[static_cast<size_t>(5 * 42 + x)] = '$';
    EXPECT_EQ(slurp(dir + "/room.glz"), expected);
    server->xdotool("key u ctrl+s");
    ASSERT_TRUE(waitSays("Saved room.glz."));
    EXPECT_EQ(slurp(dir + "/room.glz"), original) << "one undo, the whole stroke";
    server->xdotool("key ctrl+q");
    EXPECT_EQ(editor->waitExit(), 0);
}

// A block marked with the mouse, copied, and pasted: the window shows the
// paste where it will land, Enter lands it there, and u takes it all back.
TEST_F(WindowEdit, AMarkedBlockCopiedAndPastedLandsWhereShown) {
    xs::writeLevel(dir + "/room.glz", xs::room);
    const std::string original = slurp(dir + "/room.glz");
    start("room.glz");
    // The diamond with the floor under it: lines 18 to 20, columns 20 to 22.
    server->xdotool("key Return");
    drag(20, 18, 22, 20);
    ASSERT_TRUE(waitLine("Block 3x3 at 18:20:"));
    server->xdotool("key C");
    ASSERT_TRUE(waitSays("Copied 3x3: P pastes it."));
    server->xdotool("key P");
    ASSERT_TRUE(waitLine("Paste 3x3 at 18:20:"));
    std::string keys = "key";
    for (int i = 0; i < 14; ++i) keys += " Up";
    for (int i = 0; i < 15; ++i) keys += " Left";
    server->xdotool(keys);
    Present p;
    ASSERT_TRUE(waitLine("Paste 3x3 at 4:5:", &p));
    const std::string blank = "█" + std::string(38, ' ') + "█";
    EXPECT_EQ(p.rows[3], blank);
    EXPECT_EQ(p.rows[4], "█    ♦" + std::string(33, ' ') + "█");
    EXPECT_EQ(p.rows[5], "█   ███" + std::string(32, ' ') + "█");
    EXPECT_EQ(slurp(dir + "/room.glz"), original) << "shown, not landed";
    server->xdotool("key Return ctrl+s");
    ASSERT_TRUE(waitSays("Saved room.glz."));
    std::string expected = original;
    expected[4 * 42 + 5] = '\x04';
    for (int x = 4; x < 7; ++x) expected[static_cast<size_t>(5 * 42 + x)] = '\xdb';
    EXPECT_EQ(slurp(dir + "/room.glz"), expected) << "landed where it was shown";
    ASSERT_TRUE(editor->waitPresent([&](const Present& q) {
        return q.rows.size() > 5 && q.rows[4] == p.rows[4] && q.rows[5] == p.rows[5];
    }));
    server->xdotool("key u ctrl+s");
    ASSERT_TRUE(editor->waitPresent([&](const Present& q) {
        return q.rows.size() > 5 && q.rows[5] == blank && message(q).find("Saved") == 0;
    }));
    EXPECT_EQ(slurp(dir + "/room.glz"), original) << "one undo, the whole paste";
    server->xdotool("key ctrl+q");
    EXPECT_EQ(editor->waitExit(), 0);
}

// F1's help in the window, in the game's colours: captured for a look.
TEST_F(WindowEdit, F1ShowsTheTilesInTheGamesColours) {
    xs::writeLevel(dir + "/room.glz", xs::room);
    start("room.glz");
    server->xdotool("key F1");
    ASSERT_TRUE(editor->waitPresent([](const Present& q) {
        return !q.rows.empty() && q.rows[0].find("help 1 of 5") != std::string::npos;
    }));
    Present p;
    ASSERT_TRUE(editor->waitPresent(
        [](const Present& q) { return q.rows.size() > 9 && q.rows[5].rfind("#   █ wall", 0) == 0; },
        &p));
    const xs::Capture c = xs::capture(*server, window);
    ASSERT_GT(c.width, 0);
    if (const char* shot = std::getenv("GLOZ_HELP_SHOT")) c.savePpm(shot);
    // The diamond's glyph (line 18, column 5 of the first page) is drawn in
    // a colour, not in the grey of the text around it.
    const int cellW = c.width / 40;
    const int cellH = c.height / 25;
    bool coloured = false;
    for (int y = 17 * cellH; y < 18 * cellH; ++y)
        for (int x = 4 * cellW; x < 5 * cellW; ++x) {
            const uint32_t px = c.at(x, y);
            const int r = static_cast<int>(px >> 16), g = static_cast<int>((px >> 8) & 0xFF),
                      b = static_cast<int>(px & 0xFF);
            coloured = coloured || (px != 0 && (r != g || g != b));
        }
    EXPECT_TRUE(coloured) << "the diamond in its colours";
    server->xdotool("key Escape");
    ASSERT_TRUE(waitLine("2:2 "));
    server->xdotool("key ctrl+q");
    EXPECT_EQ(editor->waitExit(), 0);
}

}  // namespace
