// Shared test support: a fresh machine and fresh globals in a private folder,
// level fixtures written from glyph rows, and the demo runner in process.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "build.h"
#include "builds/demo/demoRunner.h"
#include "console/console.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace support {

// Code page 437 bytes from text written in glyphs ("█ ☺ ¥ §" ...).
inline std::string fromGlyphs(const std::string& utf8) {
    std::string out;
    for (size_t pos = 0; pos < utf8.size();) {
        int c = platform::cp437FromUtf8(utf8, pos);
        if (c < 0) {
            ADD_FAILURE() << "no code page 437 glyph at byte " << pos << " of: " << utf8;
            return out;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// Writes a level file: each row in glyphs, CR LF line ends.
inline void writeLevel(const std::string& name, const std::vector<std::string>& rows) {
    std::ofstream f(name, std::ios::binary);
    for (const auto& r : rows) f << fromGlyphs(r) << "\r\n";
}

inline void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary);
    f << bytes;
}

inline std::string readFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The character code on the screen at column x, row y.
inline uint8_t shown(int x, int y) { return sim::screen().at(x, y).ch; }

// The level start as nextLevel makes it, without the frame loop, on the screen
// and map window as they stand: the level written, loaded, drawn and parsed,
// Gloz placed and, if asked, the rollers.
inline void placeLevel(const std::vector<std::string>& rows, bool placeRollers = true) {
    writeLevel("t.glz", rows);
    ASSERT_EQ(loadLevel("t.glz"), 1);
    showLevel();
    parseLevel();
    initPlayer();
    if (placeRollers) initRollers();
}

// The same in 40 columns, with the build's map window or colours.
inline void startLevel(const std::vector<std::string>& rows, bool placeRollers = true) {
    platform::textmode(platform::textModeC40);
    if constexpr (build::palmtop)
        win = MapWindow{0, 13};
    else
        initColor();
    placeLevel(rows, placeRollers);
}

// Roller i moving from (x, y), entered in colMap and drawn as a move leaves it.
inline void putMovingRoller(int16_t i, int16_t x, int16_t y, int16_t dx, int16_t dy) {
    roller[i] = Roller{x, y, x, y, dx, dy, map[y][x], 0};
    colMap[y][x] = tileRoller;
    putCell(x, y, tileRoller);
}

// Has the sim call handler during the next pause, to see the screen then: the
// sim delivers keyboard bytes inside its delay.
inline void watchNextPause(platform::KeyHandler handler) {
    platform::setKeyHandler(handler);
    sim::scheduleKey(sim::now() + 1, 0);
}

// One screen row as UTF-8 with trailing blanks trimmed.
inline std::string screenRow(int y) {
    const auto& s = sim::screen();
    std::string line;
    for (int x = 0; x < s.cols(); ++x) line += platform::cp437ToUtf8(s.at(x, y).ch);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Runs a key script in process; the result is what the demo runner prints.
inline DemoResult play(const std::string& scriptText, const std::string& levelFile = "",
                       bool withAttrs = false) {
    KeyScript script;
    std::string error;
    EXPECT_TRUE(parseKeyScript(scriptText, script, error)) << error;
    return runDemo(script, levelFile, withAttrs);
}

// Runs the game's main on the sim machine; returns the exit code, or -1 when the
// run was stopped by the end tick or the menu ran out of keys.
inline int runGame(const std::vector<const char*>& args) {
    std::vector<const char*> argv{build::programName};
    argv.insert(argv.end(), args.begin(), args.end());
    try {
        return gameMain(static_cast<int>(argv.size()), argv.data());
    } catch (const sim::ExitEvent& e) {
        return e.code;
    } catch (const sim::EndReached&) {
    } catch (const sim::OutOfKeys&) {
    }
    return -1;
}

}  // namespace support

// Every test starts in a fresh empty folder with a fresh machine and globals.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("gloz-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        sim::reset();
        resetGlobals();
    }
    void TearDown() override {
        std::filesystem::current_path(home_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;

private:
    std::filesystem::path home_;
    static inline int counter_ = 0;
};
