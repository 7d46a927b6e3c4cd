// gloz4-solve: searches the frames of a level for a key script that takes every
// diamond and then enters the exit without losing a life.
//
// The game's own rules run on the sim machine; the search keeps copies of every
// global that play changes and tries each input from each state, frame by frame.
// It works in legs: from the start to a diamond, from there to the next one, and
// at last to the exit, with given cells to pass first (--via). States are told
// apart by Gloz and the level's tiles, and with --bucket by the frame too, rounded
// to that many frames, so that Gloz may wait for a roller to pass; the rollers are
// left out, since they follow from the tiles and the frame alone as long as Gloz
// is not hit. Every script found should be replayed with the demo
// runner of both builds, which is the real check.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/console.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "game/state.h"
#include "platform/keyScript.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

// One frame's input. Walks are taps (down and up before the frame), so that no key
// is left held; a jump holds Space for its take-off frame only.
enum Action : uint8_t {
    actNone,
    actLeft,
    actRight,
    actUp,
    actDown,
    actUpLeft,
    actUpRight,
    actDownLeft,
    actDownRight,
    actJumpLeft,
    actJumpRight,
    actJumpUp,
    numActions
};

struct ActionKeys {
    bool space;
    uint8_t keys[2];  // 0: none
};

constexpr ActionKeys actionKeys[numActions] = {
    {false, {0, 0}},
    {false, {scanLeft, 0}},
    {false, {scanRight, 0}},
    {false, {scanUp, 0}},
    {false, {scanDown, 0}},
    {false, {scanUp, scanLeft}},
    {false, {scanUp, scanRight}},
    {false, {scanDown, scanLeft}},
    {false, {scanDown, scanRight}},
    {true, {scanLeft, 0}},
    {true, {scanRight, 0}},
    {true, {scanUp, 0}},
};

// What the rollers make of one run: worlds differ only in the generator's state
// at the level's start, and a script must pass all of them.
constexpr int maxWorlds = 4;
int numWorlds = 1;

struct World {
    uint8_t collide[mapRows][mapStride];
    Roller rollers[rollerSlots];
    int16_t nextRoller;
    uint32_t seed;
};

// Everything that play changes, apart from the screen.
struct Snapshot {
    Player player;
    uint8_t level[mapRows][mapStride];
    World first;
    std::vector<World> more;  // the other worlds, only when there are any

    World& world(int i) { return i == 0 ? first : more[static_cast<size_t>(i - 1)]; }
    const World& world(int i) const { return i == 0 ? first : more[static_cast<size_t>(i - 1)]; }
    int16_t got;
    uint8_t spaceDown;
    int16_t levelCounter;
};

void saveWorld(World& w) {
    std::memcpy(w.collide, colMap, sizeof colMap);
    std::memcpy(w.rollers, roller, sizeof roller);
    w.nextRoller = currRoller;
    w.seed = SEED;
}

void save(Snapshot& s, int world = 0) {
    s.player = p;
    std::memcpy(s.level, map, sizeof map);
    if (s.more.size() + 1 < static_cast<size_t>(numWorlds)) s.more.resize(numWorlds - 1);
    saveWorld(s.world(world));
    s.got = diamondsGot;
    s.spaceDown = keyState[scanSpace];
    s.levelCounter = level;
}

void restore(const Snapshot& s, int world = 0) {
    p = s.player;
    std::memcpy(map, s.level, sizeof map);
    const World& w = s.world(world);
    std::memcpy(colMap, w.collide, sizeof colMap);
    std::memcpy(roller, w.rollers, sizeof roller);
    currRoller = w.nextRoller;
    SEED = w.seed;
    diamondsGot = s.got;
    std::memset(keyState, 0, sizeof keyState);
    std::memset(keyPressed, 0, sizeof keyPressed);
    std::memset(keyCount, 0, sizeof keyCount);
    keyState[scanSpace] = s.spaceDown;
    level = s.levelCounter;
}

int16_t firstLevelCounter = 0;

enum class Outcome { alive, hit, finished };

// The frame loop's pass without its pacing; Esc and K are never held here.
void frame() { playFrame(); }

// Feeds one action's key bytes, as the script will, then plays the frame.
Outcome step(Action a) {
    const ActionKeys& k = actionKeys[a];
    if (keyState[scanSpace]) keyISR(scanSpace | 0x80);
    if (k.space) keyISR(scanSpace);
    for (uint8_t key : k.keys) {
        if (!key) continue;
        keyISR(key);
        keyISR(static_cast<uint8_t>(key | 0x80));
    }
    const uint8_t livesBefore = p.lives;
    try {
        frame();
    } catch (const sim::ExitEvent&) {
        return Outcome::finished;
    }
    if (level != firstLevelCounter) return Outcome::finished;
    if (p.lives != livesBefore || p.dead) return Outcome::hit;
    return Outcome::alive;
}

// One action in every world from the same state: a hit in any of them, or Gloz
// ending up anywhere else than in the first (a spring), counts as a hit. The
// globals are left in the first world's new state.
Outcome stepAll(const Snapshot& from, Action a, Snapshot& to) {
    Outcome first = Outcome::alive;
    for (int i = 0; i < numWorlds; ++i) {
        restore(from, i);
        const Outcome o = step(a);
        if (o == Outcome::hit) return o;
        if (i == 0) {
            first = o;
            save(to, 0);
        } else {
            const Player& q = to.player;
            if (o != first || p.x != q.x || p.y != q.y || p.jump != q.jump || p.dx != q.dx)
                return Outcome::hit;
            saveWorld(to.world(i));
        }
    }
    restore(to, 0);
    return first;
}

// Whether this frame's updatePlayer will look at the keys at all.
bool keysRead() {
    if (p.dead) return false;
    const uint8_t own = cellAt(map, p.x, p.y);
    if (own == tileArrowRight || own == tileArrowLeft || own == tileArrowUp || own == tileArrowDown)
        return false;
    if (p.jump < 6) return false;
    if (own == tileRope) return true;
    const uint8_t below = cellAt(colMap, p.x, p.y + 1);
    return below != tileRoller && below != tileZapper && below != tileSpring && below != tileEmpty;
}

uint64_t hashLevel() {
    // Eight cells at a time: this runs for every state tried.
    uint64_t h = 1469598103934665603ull;
    const unsigned char* bytes = &map[0][0];
    for (size_t i = 0; i + 8 <= sizeof map; i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
}

uint64_t stateKey(int32_t frameNo, int bucket) {
    uint64_t h = hashLevel();
    const uint64_t parts[] = {p.x,
                              p.y,
                              p.jump,
                              static_cast<uint8_t>(p.dx),
                              keyState[scanSpace],
                              static_cast<uint64_t>(bucket > 0 ? frameNo / bucket : 0)};
    for (uint64_t v : parts) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h;
}

// The inputs from the start, as a tree of choices shared by all states.
struct Trail {
    int32_t parent;
    Action action;
};
std::vector<Trail> trails;

struct Node {
    Snapshot snap;
    int32_t trail;
};

struct Goal {
    int x = -1, y = -1;  // a cell to reach; -1: the next diamond, or the exit
};

struct Options {
    int maxFrames = 1500;  // per leg
    int bucket = 0;        // 0: the earliest arrival at each state only
    int candidates = 3;    // arrivals kept per leg for backing off
    size_t maxLayer = 200000;
    bool upToVias = false;  // stop at the last --via: a start for a script by hand
    bool oneLeg = false;    // the whole level as one leg: the shortest proof within --frames
};

struct Arrival {
    Snapshot snap;
    int32_t trail;
    int32_t frameNo;
};

bool oneLeg = false;

bool reached(const Goal& g, const Snapshot& before, Outcome o) {
    if (oneLeg) return o == Outcome::finished;
    if (g.x >= 0) return p.x == g.x && p.y == g.y;
    if (o == Outcome::finished) return true;
    return diamondsGot > before.got;
}

// Breadth-first over frames from one state to the leg's goal; the earliest
// arrivals, each in a level of its own.
std::vector<Arrival> searchLeg(const Arrival& from, const Goal& goal, const Options& opt) {
    std::vector<Arrival> found;
    std::unordered_map<uint64_t, char> seen;
    seen.reserve(1 << 16);
    std::vector<Node> layer{{from.snap, from.trail}};
    std::vector<uint64_t> foundLevels;
    for (int32_t f = from.frameNo; f < from.frameNo + opt.maxFrames && !layer.empty(); ++f) {
        std::vector<Node> next;
        for (const Node& n : layer) {
            restore(n.snap);
            const int count = keysRead() ? static_cast<int>(numActions) : 1;
            for (int a = 0; a < count; ++a) {
                Node m;
                const Outcome o = stepAll(n.snap, static_cast<Action>(a), m.snap);
                if (o == Outcome::hit) continue;
                if (o == Outcome::finished && goal.x >= 0) continue;
                const bool arrived = reached(goal, n.snap, o);
                if (o == Outcome::finished && !arrived) continue;
                if (arrived) {
                    const uint64_t lv = hashLevel();
                    if (std::find(foundLevels.begin(), foundLevels.end(), lv) != foundLevels.end())
                        continue;
                    foundLevels.push_back(lv);
                    trails.push_back({n.trail, static_cast<Action>(a)});
                    Arrival arr;
                    arr.snap = m.snap;
                    arr.trail = static_cast<int32_t>(trails.size() - 1);
                    arr.frameNo = f + 1;
                    found.push_back(arr);
                    if (o == Outcome::finished || static_cast<int>(found.size()) >= opt.candidates)
                        return found;
                    continue;
                }
                const uint64_t key = stateKey(f + 1, opt.bucket);
                if (!seen.emplace(key, 1).second) continue;
                trails.push_back({n.trail, static_cast<Action>(a)});
                m.trail = static_cast<int32_t>(trails.size() - 1);
                next.push_back(m);
            }
        }
        if (next.size() > opt.maxLayer) next.resize(opt.maxLayer);
        layer.swap(next);
    }
    return found;
}

// Leg after leg, backing off to another arrival when a later leg finds nothing.
bool searchFrom(const Arrival& from, const std::vector<Goal>& vias, size_t leg, const Options& opt,
                Arrival& finish) {
    Goal goal;
    if (leg < vias.size()) goal = vias[leg];
    std::vector<Arrival> arrivals = searchLeg(from, goal, opt);
    for (const Arrival& a : arrivals) {
        restore(a.snap);
        if (a.snap.levelCounter != firstLevelCounter || (opt.upToVias && leg + 1 == vias.size())) {
            finish = a;
            return true;
        }
        std::fprintf(stderr, "leg %zu: frame %d at %d,%d, diamonds %d/%d\n", leg, a.frameNo,
                     a.snap.player.x, a.snap.player.y, a.snap.got, numDiamonds);
        if (searchFrom(a, vias, leg + 1, opt, finish)) return true;
    }
    return false;
}

void printScript(int32_t trail, int32_t endFrame, const char* levelFile) {
    std::vector<Action> actions;
    for (int32_t t = trail; t >= 0; t = trails[t].parent) actions.push_back(trails[t].action);
    std::reverse(actions.begin(), actions.end());
    std::printf("# %s: every diamond, then the exit\n", levelFile);
    char line[48];
    auto key = [&](size_t frame, uint8_t byte) {
        formatKeyLine(static_cast<int32_t>(frame), byte, line, sizeof line);
        std::fputs(line, stdout);
    };
    bool spaceDown = false;
    for (size_t f = 0; f < actions.size(); ++f) {
        const ActionKeys& k = actionKeys[actions[f]];
        if (spaceDown) {
            key(f, scanSpace | 0x80);
            spaceDown = false;
        }
        if (k.space) {
            key(f, scanSpace);
            spaceDown = true;
        }
        for (uint8_t scan : k.keys) {
            if (!scan) continue;
            key(f, scan);
            key(f, scan | 0x80);
        }
    }
    if (spaceDown) key(actions.size(), scanSpace | 0x80);
    formatEndLine(endFrame, line, sizeof line);
    std::fputs(line, stdout);
}

void usage() {
    std::fprintf(
        stderr,
        "usage: gloz4-solve [--frames N] [--bucket N] [--via X,Y]... [--upto] [--one-leg]\n"
        "                   [--seed HEX]... LEVEL\n"
        "  prints a key script that takes every diamond of LEVEL and enters its\n"
        "  exit; --via: cells to reach first, in order; --upto: stop at the last\n"
        "  of them; --frames: the longest leg; --bucket: let Gloz wait, telling\n"
        "  states apart by the frame rounded to that many frames; --one-leg: search\n"
        "  every order of the diamonds at once, so that --frames bounds the whole\n"
        "  proof (no way found then means no proof that short); --seed: the\n"
        "  script must also win the level as reached from the one before, with\n"
        "  the generator there when that level's last frame began\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    uint32_t seeds[maxWorlds] = {};
    std::vector<Goal> vias;
    const char* levelFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--frames" || a == "--bucket" || a == "--via") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "--frames") opt.maxFrames = std::atoi(v);
            if (a == "--bucket") opt.bucket = std::max(0, std::atoi(v));
            if (a == "--via") {
                Goal g;
                if (std::sscanf(v, "%d,%d", &g.x, &g.y) != 2) {
                    usage();
                    return 2;
                }
                vias.push_back(g);
            }
        } else if (a == "--upto") {
            opt.upToVias = true;
        } else if (a == "--seed" && i + 1 < argc) {
            if (static_cast<size_t>(numWorlds) >= std::size(seeds)) {
                usage();
                return 2;
            }
            seeds[numWorlds++] = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 16));
        } else if (a == "--one-leg") {
            opt.oneLeg = true;
        } else if (a[0] == '-') {
            usage();
            return a == "--help" ? 0 : 2;
        } else if (!levelFile) {
            levelFile = argv[i];
        } else {
            usage();
            return 2;
        }
    }
    if (!levelFile || std::strlen(levelFile) >= sizeof levelName) {
        usage();
        return 2;
    }

    // The same start as a test-mode game with default options, once for each
    // world, the first with the generator as a run starts it.
    Arrival start;
    for (int w = numWorlds - 1; w >= 0; --w) {
        sim::reset();
        resetGlobals();
        if (w > 0) SEED = seeds[w];
        std::strcpy(levelName, levelFile);
        testLevel = 1;
        defaultOptions();
        p.score = 0;
        p.lives = 4;
        p.dead = 0;
        level = 0;
        installKeyISR();
        initColor();
        try {
            nextLevel(1);
        } catch (const sim::ExitEvent& e) {
            std::fprintf(stderr, "%s", sim::stdoutText().c_str());
            return 1;
        }
        // Reached from the level before, the level starts inside that level's
        // last frame, whose three roller turns then go to the new rollers.
        if (w > 0) {
            for (int i = 0; i < 3; ++i) updateRoller(currRoller++);
        }
        save(start.snap, w);
    }
    firstLevelCounter = level;
    oneLeg = opt.oneLeg;
    if (oneLeg) vias.clear();

    start.trail = -1;
    start.frameNo = 0;
    Arrival finish;
    if (!searchFrom(start, vias, 0, opt, finish)) {
        std::fprintf(stderr, "no way found\n");
        return 1;
    }
    printScript(finish.trail, finish.frameNo + 2, levelFile);
    // A proof cut short by a full disk must not pass for one.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
