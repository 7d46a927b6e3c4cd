// Playing a level frame by frame on the sim machine, and the check between two
// frames of everything that must always hold. Shared by the random-play test and
// the level fuzz targets; one copy per build, through build.h.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "build.h"
#include "console/console.h"
#include "console/mapWindow.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace play {

// The keys a player can press during play, Esc aside (it only ends the loop).
inline constexpr uint8_t playKeys[] = {scanLeft,  scanRight, scanUp, scanDown,
                                       scanSpace, scanK,     scanA,  scanZ};

// Starts a game in test mode on the named level, as the program's main does after
// its command line; false when the program ended instead, with its exit code.
inline bool startGame(const char* name, int& exitCode) {
    if (std::strlen(name) >= sizeof levelName) return false;
    try {
        std::strcpy(levelName, name);
        testLevel = 1;
        platform::textmode(platform::textModeC40);
        platform::setCursorType(platform::cursorHidden);
        ::startGame();
        return true;
    } catch (const sim::ExitEvent& e) {
        exitCode = e.code;
        return false;
    }
}

// One frame of gameLoop without its wait for the clock (the sim's clock only
// matters to the pauses). Esc is never pressed here. False when the program ended
// during the frame, with its exit code.
inline bool playFrame(int& exitCode) {
    try {
        ::playFrame();
        return true;
    } catch (const sim::ExitEvent& e) {
        exitCode = e.code;
        return false;
    }
}

namespace detail {

inline std::string cellFault(const char* what, int x, int y, int got) {
    return std::string(what) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
           "): " + std::to_string(got);
}

inline bool isArrow(uint8_t c) {
    return c == tileArrowRight || c == tileArrowLeft || c == tileArrowUp || c == tileArrowDown;
}

inline uint8_t colourOf(uint8_t c) {
    return static_cast<uint8_t>(backColor[c] * 16 + foreColor[c]);
}

// The level name as the panel shows it: up to its first ".", in upper case.
inline std::string shownName() {
    std::string out;
    for (size_t i = 0; i < sizeof levelName && levelName[i] && levelName[i] != '.'; ++i) {
        char c = levelName[i];
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

// The screen's text from column x on row y, n characters.
inline std::string screenText(int x, int y, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && x + static_cast<int>(i) < 40; ++i)
        out += static_cast<char>(sim::screen().at(x + static_cast<int>(i), y).ch);
    return out;
}

inline std::string field(const char* format, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace detail

// Gloz, the rollers and the rows of colMap, for a report on what went wrong.
inline std::string describeState() {
    std::string out = "Gloz x " + std::to_string(p.x) + " y " + std::to_string(p.y) + " old " +
                      std::to_string(p.oldX) + "," + std::to_string(p.oldY) + " start " +
                      std::to_string(p.startX) + "," + std::to_string(p.startY) + " under " +
                      std::to_string(p.under) + " jump " + std::to_string(p.jump) + " lives " +
                      std::to_string(p.lives) + " dead " + std::to_string(p.dead) + "\n";
    for (int i = 0; i < numRollers; ++i) {
        const Roller& r = roller[i];
        out += "roller " + std::to_string(i) + ": " + std::to_string(r.x) + "," +
               std::to_string(r.y) + " old " + std::to_string(r.oldX) + "," +
               std::to_string(r.oldY) + " d " + std::to_string(r.dx) + "," + std::to_string(r.dy) +
               " under " + std::to_string(r.under) + " wait " + std::to_string(r.wait) + "\n";
    }
    static const char hex[] = "0123456789abcdef";
    for (int y = 0; y < mapRows; ++y) {
        for (int x = 0; x < mapCols; ++x) {
            out += hex[colMap[y][x] >> 4];
            out += hex[colMap[y][x] & 15];
        }
        out += "  ";
        for (int x = 0; x < mapCols; ++x) {
            out += hex[map[y][x] >> 4];
            out += hex[map[y][x] & 15];
        }
        out += "\n";
    }
    return out;
}

// Everything that holds between two frames; empty when it all does, else the
// first thing that does not.
inline std::string checkBetweenFrames() {
    using detail::cellFault;
    const auto& screen = sim::screen();
    if (screen.cols() != 40) return "the screen left 40-column mode";

    // Gloz and every roller stay on the map.
    if (p.x >= mapCols || p.y >= mapRows) return cellFault("Gloz off the map", p.x, p.y, 0);
    if (p.oldX >= mapCols || p.oldY >= mapRows)
        return cellFault("Gloz drawn off the map", p.oldX, p.oldY, 0);
    if (p.jump < 1 || p.jump > 6) return "jump phase " + std::to_string(p.jump);
    if (p.dx < -1 || p.dx > 1) return "jump step " + std::to_string(p.dx);
    const bool alive = p.dead == 0;
    if (alive && (p.x != p.oldX || p.y != p.oldY))
        return cellFault("Gloz not where he was drawn", p.x, p.y, p.oldX * 100 + p.oldY);
    for (int i = 0; i < numRollers; ++i) {
        const Roller& r = roller[i];
        if (!insideMap(r.x, r.y) || !insideMap(r.oldX, r.oldY))
            return cellFault(("roller " + std::to_string(i) + " off the map").c_str(), r.x, r.y,
                             r.oldX * 100 + r.oldY);
        if (r.wait < 0 || r.wait > 10) return "roller wait " + std::to_string(r.wait);
        if (r.wait > 0 && (r.x != r.oldX || r.y != r.oldY))
            return cellFault("waiting roller moved", r.x, r.y, i);
    }
    if (numMakers < 1 || numMakers > maxMakers) return "maker count " + std::to_string(numMakers);
    if (currRoller < 0 || currRoller >= numRollers || currRoller % 3 != 0)
        return "next roller " + std::to_string(currRoller);
    if (diamondsGot < 0 || diamondsGot > numDiamonds)
        return "diamonds " + std::to_string(diamondsGot) + " of " + std::to_string(numDiamonds);
    for (int y = 0; y < mapRows; ++y) {
        if (map[y][mapCols] || colMap[y][mapCols] || orgMap[y][mapCols])
            return cellFault("row terminator overwritten", mapCols, y, 0);
    }

    // Where the movers are: moving rollers by the cell they are drawn and entered
    // at, and every roller at its maker for the glyphs shown while waiting.
    bool rollerDrawn[mapRows][mapCols] = {};
    bool rollerShowing[mapRows][mapCols] = {};
    for (int i = 0; i < numRollers; ++i) {
        const Roller& r = roller[i];
        if (r.wait == 0) rollerDrawn[r.oldY][r.oldX] = true;
        if (r.wait <= 1) rollerShowing[r.oldY][r.oldX] = true;
    }
    const bool noStartTile = orgMap[p.startY][p.startX] != tileStart;

    // What lies under Gloz and under each roller is the level's tile there. A wire
    // put back by a button while a mover stood in its broken cell is the one
    // exception, and so is the cell where a level without a start tile puts him.
    auto underOk = [&](int x, int y, int under) {
        if (under == map[y][x]) return true;
        if (under != tileEmpty) return false;
        return orgMap[y][x] == tileWire || (noStartTile && x == p.startX && y == p.startY);
    };
    if (alive && !underOk(p.x, p.y, p.under)) return cellFault("Gloz's under", p.x, p.y, p.under);
    for (int i = 0; i < numRollers; ++i) {
        const Roller& r = roller[i];
        if (!underOk(r.oldX, r.oldY, r.under))
            return cellFault("roller's under", r.oldX, r.oldY, r.under);
    }

    for (int y = 0; y < mapRows; ++y) {
        for (int x = 0; x < mapCols; ++x) {
            const uint8_t c = colMap[y][x];
            const uint8_t m = map[y][x];
            const uint8_t o = orgMap[y][x];
            bool ok;
            if (noStartTile && x == p.startX && y == p.startY) {
                // A level without a start tile puts Gloz in whatever cell holds
                // the start it had before, a wall or a maker even: the rollers
                // born there and Gloz leaving it write over each other.
                ok = c == m || c == tileEmpty || c == build::playerMarker || c == tileRoller ||
                     detail::isArrow(c);
            } else if (alive && x == p.x && y == p.y) {
                // His mark, or the arrow that carried him; before his first frame
                // the start tile.
                ok = c == build::playerMarker || detail::isArrow(c) ||
                     (c == tileStart && o == tileStart && x == p.startX && y == p.startY);
            } else if (rollerDrawn[y][x]) {
                // A roller that has not moved since it left its wait is not entered
                // yet, and one that starts from the maker it shares, or is placed
                // again from there, writes the maker back over its neighbour; a
                // button writes a wire over a roller in a broken wire's cell.
                // Once the game is over, each further hit erases Gloz again at his
                // last cell, over a roller that has rolled in there since.
                ok = c == tileRoller || (m == tileMaker && c == tileMaker) ||
                     (o == tileWire && c == tileWire) ||
                     (!alive && x == p.oldX && y == p.oldY && c == p.under);
            } else {
                // The level as it is; a start tile stays in colMap until something
                // covers it; a mover leaving a wire cell that a button put back
                // writes the broken wire it found there, as does Gloz leaving the
                // cell of a level without a start tile.
                ok = c == m || (c == tileStart && o == tileStart) ||
                     (c == tileEmpty &&
                      (o == tileWire || (noStartTile && x == p.startX && y == p.startY)));
            }
            if (!ok) return cellFault("colMap", x, y, c);
        }
    }

    if constexpr (!build::palmtop) {
        // The desktop screen shows all of colMap, each tile in its own colours.
        for (int y = 0; y < mapRows; ++y) {
            for (int x = 0; x < mapCols; ++x) {
                const uint8_t c = colMap[y][x];
                const platform::Cell& cell = screen.at(x, y);
                bool ok;
                if (noStartTile && x == p.startX && y == p.startY) {
                    const uint8_t g = cell.ch;
                    ok = (g == tilePlayer || g == tileRoller || g == c || g == map[y][x]) &&
                         cell.attr == detail::colourOf(g);
                } else if (alive && x == p.x && y == p.y) {
                    ok = cell.ch == tilePlayer && cell.attr == detail::colourOf(tilePlayer);
                } else if (c == tileStart && orgMap[y][x] == tileStart) {
                    // Drawn by parseLevel straight to the screen in the banner's colour.
                    ok = cell.ch == tilePlayer && cell.attr == build::bannerAttr;
                } else if (c == 7 || c == 8) {
                    continue;  // a control code draws nothing
                } else if (c == tileMaker && rollerShowing[y][x]) {
                    ok = (cell.ch == tileRoller && cell.attr == detail::colourOf(tileRoller)) ||
                         (cell.ch == tileMaker && cell.attr == detail::colourOf(tileMaker));
                } else {
                    ok = cell.ch == c && cell.attr == detail::colourOf(c);
                }
                if (!ok) return cellFault("screen", x, y, cell.ch * 256 + cell.attr);
            }
        }
        // The panel shows the globals.
        const std::string name = detail::shownName();
        std::string row21(40, static_cast<char>(196));
        row21.replace(name.size() >= 40 ? 0 : (40 - name.size()) / 2,
                      std::min<size_t>(40, name.size()), name.substr(0, 40));
        if (detail::screenText(0, 21, 40) != row21) return "level name field";
        const std::string score = detail::field("%05d", p.score);
        if (detail::screenText(9, 22, score.size()) != score) return "score field, score " + score;
        const std::string lives = detail::field("%02d", p.lives);
        if (detail::screenText(35, 22, lives.size()) != lives) return "lives field, lives " + lives;
        const int q = numDiamonds > 0 ? 39 * diamondsGot / numDiamonds : 0;
        for (int i = 1; i <= 38; ++i) {
            const uint8_t want = i < q ? 254 : 249;
            if (screen.at(i, 23).ch != want)
                return cellFault("diamond gauge", i, 23, screen.at(i, 23).ch);
        }
        if (screen.at(0, 23).ch != 'E' || screen.at(39, 23).ch != 'F') return "diamond gauge ends";
        for (int x = 0; x < 40; ++x) {
            if (screen.at(x, 24).ch != ' ')
                return cellFault("written below the panel", x, 24, screen.at(x, 24).ch);
        }
    } else {
        // The palmtop window shows its rows of colMap in one attribute. A scroll
        // repaints them from colMap, so Gloz may show as the arrow that carried
        // him (until he next moves), a start tile as itself and a maker without
        // its waiting roller.
        for (int y = win.top; y <= win.bottom; ++y) {
            for (int x = 0; x < mapCols; ++x) {
                const uint8_t c = colMap[y][x];
                const uint8_t g = screen.at(x, y - win.top).ch;
                bool ok;
                if (c == 7 || c == 8) continue;  // a control code draws nothing
                if (noStartTile && x == p.startX && y == p.startY)
                    ok = g == tilePlayer || g == tileRoller || g == c || g == map[y][x];
                else if (alive && x == p.x && y == p.y)
                    ok = g == tilePlayer || detail::isArrow(g);  // stays until he moves on
                else if (c == tileStart && orgMap[y][x] == tileStart)
                    ok = g == tilePlayer || g == tileStart;
                else if (c == tileMaker && rollerShowing[y][x])
                    ok = g == tileRoller || g == tileMaker;
                else
                    ok = g == c;
                if (!ok) return cellFault("screen", x, y, g);
                if (screen.at(x, y - win.top).attr != 7)
                    return cellFault("attribute", x, y, screen.at(x, y - win.top).attr);
            }
        }
        const std::string name = detail::shownName().substr(0, 10);
        if (detail::screenText(name.size() >= 10 ? 0 : static_cast<int>(10 - name.size()) / 2, 15,
                               name.size()) != name)
            return "level name field";
        const std::string score = detail::field("%05d", p.score);
        if (detail::screenText(16, 15, score.size()) != score) return "score field, score " + score;
        const std::string lives = detail::field("%02d", p.lives);
        if (detail::screenText(29, 15, lives.size()) != lives) return "lives field, lives " + lives;
        const std::string left =
            detail::field("%04d", static_cast<int16_t>(numDiamonds - diamondsGot));
        if (detail::screenText(35, 15, left.size()) != left) return "diamonds-left field " + left;
        for (int y = 16; y < 25; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (screen.at(x, y).ch != ' ')
                    return cellFault("written below the panel", x, y, screen.at(x, y).ch);
            }
        }
        if (win.bottom != win.top + 13 || win.top < 0 || win.bottom > 19 || win.top % 2 != 0)
            return "map window " + std::to_string(win.top) + " to " + std::to_string(win.bottom);
    }
    return "";
}

}  // namespace play
