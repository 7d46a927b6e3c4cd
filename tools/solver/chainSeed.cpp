// gloz4-chain-seed: the generator's state that a level's proof must also win from,
// as a whole game reaches the level: from the menu, every proof before it in turn,
// each starting in the frame after the one that ended the level before. Give it
// to gloz4-solve as --seed.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builds/demo/demoRunner.h"
#include "game/state.h"
#include "platform/keyScript.h"
#include "platform/sim/sim.h"

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Plays a script in folder, which becomes the working folder meanwhile.
DemoResult playIn(const fs::path& folder, const std::string& text, const std::string& level,
                  std::string& error) {
    KeyScript script;
    DemoResult r;
    if (!parseKeyScript(text, script, error)) return r;
    const fs::path back = fs::current_path();
    fs::current_path(folder);
    r = runDemo(script, level, false);
    fs::current_path(back);
    return r;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "gloz4-chain-seed: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(
            "usage: gloz4-chain-seed LEVELS_DIR LEVEL\n"
            "  prints the generator's state (hex) in the frame that ends the level before\n"
            "  LEVEL, as a game from the menu reaches it with every proof in\n"
            "  LEVELS_DIR/proofs played in turn; for gloz4-solve --seed\n",
            stderr);
        return 2;
    }
    const fs::path dir = argv[1];
    std::string wanted = argv[2];
    if (wanted.size() > 4 && wanted.compare(wanted.size() - 4, 4, ".glz") == 0)
        wanted.resize(wanted.size() - 4);

    std::vector<std::string> names;
    {
        std::ifstream list(dir / "gloz.dat", std::ios::binary);
        if (!list) return fail("no level list " + (dir / "gloz.dat").string());
        std::string line;
        while (std::getline(list, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line == wanted) break;
            names.push_back(line);
        }
        if (line != wanted) return fail(wanted + " is not in the level list");
    }
    if (names.empty()) return fail(wanted + " is the first level: a run starts it");

    // Each proof alone, in a folder without a list, for the tick of its exit; then
    // the whole game, in a folder of its own without options, so that it plays at
    // the defaults.
    std::error_code ec;
    char pattern[] = "/tmp/gloz4-chain-XXXXXX";
    if (!mkdtemp(pattern)) return fail("cannot make a folder in /tmp");
    const fs::path work = pattern;
    const fs::path alone = work / "alone";
    fs::create_directory(alone, ec);
    std::string script = "menu Enter\n";
    int32_t offset = 0;
    int32_t lastFrame = 0;
    std::string error;
    for (const std::string& n : names) {
        const fs::path level = dir / (n + ".glz");
        const std::string proof = readWhole(dir / "proofs" / (n + ".keys"));
        if (proof.empty() || !fs::copy_file(level, alone / (n + ".glz"), ec) ||
            !fs::copy_file(level, work / (n + ".glz"), ec)) {
            fs::remove_all(work, ec);
            return fail("no level or no proof for " + n);
        }
        const DemoResult r = playIn(alone, proof, n + ".glz", error);
        if (!r.exited) {
            fs::remove_all(work, ec);
            return fail(error.empty() ? "the proof of " + n + " does not win it"
                                      : n + ": " + error);
        }
        script += shiftedScript(proof, offset);
        lastFrame = offset + sim::now();
        offset = lastFrame + 1;
    }
    fs::copy_file(dir / "gloz.dat", work / "gloz.dat", ec);
    // Stopped at the clock read that starts the last frame, before it draws.
    const DemoResult r =
        playIn(work, script + "end " + std::to_string(lastFrame) + "\n", "", error);
    fs::remove_all(work, ec);
    if (r.exited || !error.empty()) return fail("the game did not reach " + wanted);
    std::printf("%08X\n", static_cast<unsigned>(SEED));
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(std::string("cannot write standard output: ") + std::strerror(errno));
    return 0;
}
