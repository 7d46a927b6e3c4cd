// The level as the editor holds it: the tiles authors place, the grid the game
// reads, undo and redo, and saving without ever losing the old file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/state.h"

namespace edit {

// A tile with a role (or one of the two solids authors use), and its key.
struct TileInfo {
    char key;
    uint8_t code;
    const char* name;
    const char* role;
};

extern const TileInfo paletteTiles[];
extern const int numPaletteTiles;

const TileInfo* tileOfKey(int key);
// nullptr for a code without a role of its own: a plain solid.
const TileInfo* tileOfCode(uint8_t code);

struct Grid {
    uint8_t cell[mapRows][mapCols];
    bool operator==(const Grid&) const = default;
};

// The grid the game makes of a file: lines cut at LF, CR dropped, a Ctrl-Z ends
// the file, at most 40 tiles a line; what a short line or a missing one leaves
// is code 0, a solid, as in a game's first level.
Grid gridOfBytes(std::string_view bytes);
// A closed box of walls, for a level made from nothing.
Grid newGrid();
// The shipped form: 20 lines of 40 tiles, CR LF after each.
std::string bytesOfGrid(const Grid& g);

// A tile to put at a cell.
struct Cell {
    int x, y;
    uint8_t code;
};

// Cell changes in steps (a tile, a shape, a stroke of the mouse), each undone
// and redone as a whole.
class History {
public:
    explicit History(const Grid& g) : grid_(g) {}
    const Grid& grid() const { return grid_; }
    // One cell as a step of its own; false when the cell holds code already.
    bool place(int x, int y, uint8_t code);
    // Cells as one step; false when none changed. Cells off the map are left out.
    bool placeAll(const std::vector<Cell>& cells);
    // One cell added to the last step (a mouse stroke going on), or a step of
    // its own when the last one was undone.
    bool placeJoined(int x, int y, uint8_t code);
    // The next placeJoined starts a step of its own.
    void endStroke() { joinable_ = false; }
    bool undo();
    bool redo();
    // The first cell of the step the last undo or redo changed.
    int lastX() const { return lastX_; }
    int lastY() const { return lastY_; }

private:
    struct Change {
        int x, y;
        uint8_t before, after;
    };
    using Step = std::vector<Change>;
    Grid grid_;
    std::vector<Step> done_;
    std::vector<Step> undone_;
    bool joinable_ = false;  // the last step may still grow
    int lastX_ = 0;
    int lastY_ = 0;
};

// Writes bytes to path through a new temporary file beside it, created
// exclusively, and a rename: when any step fails the old file stays as it was,
// the temporary one is removed, and error says what failed and why.
bool saveFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace edit
