// The editor's level, its history and its safe save.
#include "tools/edit/editLevel.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/edit/levelFile.h"

namespace edit {

// Holds a level as a grid of one-byte tile codes, turns file bytes into that grid and back, and
// keeps the edits made to it. Each edit records a cell's code before and after as part of a step;
// undo and redo move whole steps between two stacks, and a new change empties the redo stack.
// Saving writes a temporary file in the target's folder and renames it over the target as the last
// act.
constexpr uint8_t wallCode = 219;

// Both lookups return the first match from the top, so a key or code entered twice would hide the
// later row.
const TileInfo paletteTiles[] = {
    {' ', tileEmpty, "empty", "Gloz walks and falls here"},
    {'#', wallCode, "wall", "solid, as all codes"},
    {'%', tileBlock, "block", "solid, in its own colours"},
    {'s', tileStart, "start", "Gloz starts here; one"},
    {'h', tileHeart, "heart", "a life"},
    {'d', tileDiamond, "diamond", "10 points, all for exit"},
    {'m', tileMoney, "money", "25 points"},
    {'x', tileExit, "exit", "out, with all diamonds"},
    {'l', tileLadder, "ladder", "climbed up and down"},
    {'r', tileRope, "rope", "Gloz hangs from it"},
    {'>', tileArrowRight, "arrow right", "carries Gloz right"},
    {'<', tileArrowLeft, "arrow left", "carries Gloz left"},
    {'^', tileArrowUp, "arrow up", "carries Gloz up"},
    {'v', tileArrowDown, "arrow down", "carries Gloz down"},
    {'j', tileSpring, "spring", "throws Gloz up"},
    {'g', tileDirt, "dirt", "dug from straight above"},
    {'w', tileWire, "wire", "breaks under Gloz"},
    {'b', tileButton, "button", "puts the wires back"},
    {'e', tileRollerReset, "roller reset", "rollers to makers"},
    {'z', tileZapper, "zapper", "a touch costs a life"},
    {'n', tileDrain, "drain", "takes rollers away"},
    {'k', tileMaker, "maker", "rollers start here; 1-32"},
    {'o', tileRoller, "roller", "fixed; a touch hits"},
};
const int numPaletteTiles = static_cast<int>(sizeof paletteTiles / sizeof paletteTiles[0]);

const TileInfo* tileOfKey(int key) {
    for (const TileInfo& t : paletteTiles)
        if (t.key == key) return &t;
    return nullptr;
}

// Null for a code outside the palette, which a loaded level may hold since gridOfBytes keeps any
// byte that is not a line ending or the end mark.
const TileInfo* tileOfCode(uint8_t code) {
    for (const TileInfo& t : paletteTiles)
        if (t.code == code) return &t;
    return nullptr;
}

// Cells the bytes do not reach, in short or absent rows, stay 0.
Grid gridOfBytes(std::string_view bytes) {
    Grid g{};
    int x = 0;
    int y = 0;
    for (unsigned char c : bytes) {
        // 26 is the DOS end-of-file mark; what follows it is not level data.
        if (y >= mapRows || c == 26) break;
        if (c == 13) continue;
        if (c == 10) {
            ++y;
            x = 0;
            continue;
        }
        // Bytes beyond the last column are dropped until the next line feed.
        if (x < mapCols) g.cell[y][x++] = c;
    }
    return g;
}

Grid newGrid() {
    Grid g{};
    for (int y = 0; y < mapRows; ++y)
        for (int x = 0; x < mapCols; ++x) {
            const bool edge = y == 0 || y == mapRows - 1 || x == 0 || x == mapCols - 1;
            g.cell[y][x] = edge ? wallCode : uint8_t{tileEmpty};
        }
    return g;
}

std::string bytesOfGrid(const Grid& g) {
    std::string out;
    out.reserve(mapRows * (mapCols + 2));
    for (int y = 0; y < mapRows; ++y) {
        out.append(reinterpret_cast<const char*>(g.cell[y]), mapCols);
        out += "\r\n";
    }
    return out;
}

bool History::place(int x, int y, uint8_t code) { return placeAll({{x, y, code}}); }

// All the cells make one step, undone together. Cells outside the grid or already holding the code
// are left out; if none remain, the redo stack is kept.
bool History::placeAll(const std::vector<Cell>& cells) {
    Step step;
    for (const Cell& c : cells) {
        if (c.x < 0 || c.y < 0 || c.x >= mapCols || c.y >= mapRows) continue;
        uint8_t& at = grid_.cell[c.y][c.x];
        if (at == c.code) continue;
        step.push_back({c.x, c.y, at, c.code});
        at = c.code;
    }
    // Ends a joined stroke even when nothing changes, so the next placeJoined opens a step of its
    // own.
    joinable_ = false;
    if (step.empty()) return false;
    done_.push_back(std::move(step));
    undone_.clear();
    return true;
}

// Adds to the stroke's open step, which may still be empty; undo discards empty steps.
bool History::placeJoined(int x, int y, uint8_t code) {
    if (!joinable_ || done_.empty()) {
        // A stroke that starts on a cell holding its tile already still goes on.
        done_.push_back({});
        joinable_ = true;
    }
    if (x < 0 || y < 0 || x >= mapCols || y >= mapRows || grid_.cell[y][x] == code) return false;
    done_.back().push_back({x, y, grid_.cell[y][x], code});
    grid_.cell[y][x] = code;
    undone_.clear();
    return true;
}

bool History::undo() {
    joinable_ = false;
    while (!done_.empty() && done_.back().empty()) done_.pop_back();
    if (done_.empty()) return false;
    Step step = std::move(done_.back());
    done_.pop_back();
    // Backwards, because a stroke may cross a cell twice: after a to b and b to c, this restores b
    // and then a, where forward order would leave b.
    for (auto c = step.rbegin(); c != step.rend(); ++c) grid_.cell[c->y][c->x] = c->before;
    lastX_ = step.front().x;
    lastY_ = step.front().y;
    undone_.push_back(std::move(step));
    return true;
}

bool History::redo() {
    joinable_ = false;
    if (undone_.empty()) return false;
    // Never empty, since undo drops empty steps before it moves one here, so front() below is
    // valid.
    Step step = std::move(undone_.back());
    undone_.pop_back();
    for (const Change& c : step) grid_.cell[c.y][c.x] = c.after;
    lastX_ = step.front().x;
    lastY_ = step.front().y;
    done_.push_back(std::move(step));
    return true;
}

// On failure returns false with the reason in error, and the old file keeps its contents, as only
// the final rename touches it.
bool saveFile(const std::string& path, std::string_view bytes, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    auto fail = [&](const std::string& what, int err) {
        error = what + ": " + std::strerror(err);
        return false;
    };

    // The old file's permissions carry over; a new file gets the usual ones.
    const mode_t mask = umask(0);
    // umask can be read only by setting it, and it holds for the whole process, so it is put back
    // at once. A mask of 022 makes a new file 0644.
    umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;

    // What an earlier save of the file left, killed mid-way.
    removeStaleSaves(dir.string(), name);
    std::string temp;
    int fd = -1;
    for (int n = 0; fd < 0; ++n) {
        temp = saveTempName(dir.string(), name, getpid(), n);
        // O_EXCL refuses a name already in use; the loop then tries the next number, up to 99. Any
        // other error ends the save.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || n == 99))
            return fail("cannot create a temporary file in " + dir.string(), errno);
    }
    // Messages name the temporary file as it stands in the folder.
    const std::string tempName = fs::path(temp).filename().string();
    auto abandon = [&](const std::string& what) {
        // Taken first, as close and unlink may overwrite errno.
        const int err = errno;
        close(fd);
        unlink(temp.c_str());
        return fail(what, err);
    };
    // write may take fewer bytes than asked: if 4 of 10 go, the next round starts at byte 4.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t k = write(fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (k == 0) errno = EIO;
            return abandon("cannot write " + tempName);
        }
        done += static_cast<size_t>(k);
    }
    // fchmod ignores the umask, and coming before the rename it means the file never shows under
    // its own name with the temporary 0600.
    if (fchmod(fd, mode) != 0) return abandon("cannot set the permissions of " + tempName);
    // Puts the data on disk before the rename, so that a crash cannot leave the level's name on a
    // file whose contents were never written.
    if (fsync(fd) != 0) return abandon("cannot write " + tempName);
    // Does not go through abandon, which would close the descriptor a second time.
    if (close(fd) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return fail("cannot write " + tempName, err);
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return fail("cannot replace " + path, err);
    }
    return true;
}

}  // namespace edit
