// The benchmarks: the cost of a frame and of drawing, and the bytes our terminal
// output sends against ncurses for the same screens. Figures are ratios against a
// reference in the same run, never bare times; no figure ever fails the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/ncursesScreen.h"
#include "bench/recording.h"
#include "bench/terminalBytes.h"
#include "game/game.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/term/renderer.h"

namespace {

// One clock tick, the frame's whole time at "Normal" speed.
constexpr double tickSeconds = 65536.0 / 1193182.0;

// The benchmark functions take nothing but their State, so the play reaches them through these
// globals. main fills them before RunSpecifiedBenchmarks, and the code after that only reads them.
std::string level;
KeyScript script;
std::vector<platform::TextScreen> screens;
int devNull = -1;

// The first screen is the level start, not a frame, so 421 screens make 420 frames. main gives up
// on fewer than two screens, which keeps this at 1 or more wherever it divides.
long frames() { return static_cast<long>(screens.size()) - 1; }

// frame: the real frame loop on the sim machine over the recorded play.
void frameLoop(benchmark::State& state) {
    for (auto _ : state) {
        // An iteration uses up a whole play, so the level has to be set up again before each one.
        // The pause keeps that setup out of the frame's cost.
        state.PauseTiming();
        bench::startLevel(level, script);
        state.ResumeTiming();
        // startLevel sets the script's end tick, and the sim machine leaves gameLoop by throwing
        // EndReached. The exception is the normal end of an iteration here, not an error.
        try {
            gameLoop();
        } catch (const sim::EndReached&) {
        }
    }
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(frames());
    state.SetItemsProcessed(static_cast<int64_t>(n));
}

// showLevel: the whole map through the cell writer.
void drawLevel(benchmark::State& state) {
    // One setup serves every iteration: showLevel draws the same level state again and again, so
    // there is nothing to pause for.
    bench::startLevel(level, script);
    for (auto _ : state) {
        showLevel();
        // Makes the compiler treat the written cells as read by someone, so it cannot drop the
        // drawing's stores.
        benchmark::ClobberMemory();
    }
}

// The same form measureTerminalBytes builds for a cell width of 1: 40 columns, 25 rows, and one
// terminal column a cell at the end.
term::Layout layout() { return term::Layout{40, 25, 0, 0, 1}; }

// Our side pays for a real write call, as ncurses does when it flushes its own output to
// /dev/null. devNull must be open by then, which main sees to before the run.
void send(const std::string& out) {
    benchmark::DoNotOptimize(write(devNull, out.data(), out.size()));
}

void termFirstPaint(benchmark::State& state) {
    term::Renderer r;
    std::string out;
    for (auto _ : state) {
        // Without the reset, the second iteration would draw screens[0] over itself, which is an
        // update with no change and not a first paint.
        r.reset(layout(), term::Colors::ansi16);
        out.clear();
        r.frame(screens[0], out);
        send(out);
    }
}

void termUpdates(benchmark::State& state) {
    term::Renderer r;
    std::string out;
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the renderer back to the first screen, untimed, so that each iteration times the
        // same steps from 1 to the last. The bytes of this paint are dropped; only the renderer's
        // memory of the screen matters.
        r.reset(layout(), term::Colors::ansi16);
        out.clear();
        r.frame(screens[0], out);
        state.ResumeTiming();
        for (size_t i = 1; i < screens.size(); ++i) {
            out.clear();
            r.frame(screens[i], out);
            send(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * frames());
}

// ncurses wants a stdio stream where send() uses a descriptor. The static opens it at the first
// call, and both curses benchmarks share it.
std::FILE* nullFile() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

void cursesFirstPaint(benchmark::State& state) {
    bench::NcursesScreen curses(bench::referenceTerm, nullFile());
    if (!curses.ok()) {
        // A run skipped with an error is not kept by Keeper, so its ratio comes out as -1 and main
        // prints no line for it.
        state.SkipWithError(curses.whyNot());
        return;
    }
    for (auto _ : state) {
        // ncurses sends only differences, so drawing the same screen twice would cost next to
        // nothing. This makes each draw a full paint, as the reset does in termFirstPaint.
        curses.forget();
        curses.draw(screens[0]);
    }
}

void cursesUpdates(benchmark::State& state) {
    bench::NcursesScreen curses(bench::referenceTerm, nullFile());
    if (!curses.ok()) {
        state.SkipWithError(curses.whyNot());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Brings ncurses from the last screen of the iteration before back to the first, outside
        // the timing, to match the untimed paint in termUpdates.
        curses.draw(screens[0]);
        state.ResumeTiming();
        for (size_t i = 1; i < screens.size(); ++i) curses.draw(screens[i]);
    }
    state.SetItemsProcessed(state.iterations() * frames());
}

// The console table as usual, and each benchmark's CPU time per iteration kept
// for the ratios.
class Keeper : public benchmark::ConsoleReporter {
public:
    Keeper() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    // By benchmark name, in the time unit that benchmark was registered with. A later run of the
    // same name replaces the earlier one.
    std::map<std::string, double> cpu;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    // Divides the stored figures as they are, so both benchmarks must be registered with the same
    // unit. 30 against 60 gives 0.5; -1 means one of them did not run, failed, or took no
    // measurable time.
    double ratio(const std::string& ours, const std::string& theirs) const {
        auto a = cpu.find(ours);
        auto b = cpu.find(theirs);
        return a == cpu.end() || b == cpu.end() || b->second <= 0 ? -1 : a->second / b->second;
    }
};

// The same convention for byte counts: 300 against 400 gives 0.75, and -1 stands for no reference.
double ratio(long a, long b) {
    return b > 0 ? static_cast<double>(a) / static_cast<double>(b) : -1;
}

void printRow(const char* layout, const char* what, long ours, long theirs) {
    std::printf("  %-9s %-15s %8ld %8ld %7.3f\n", layout, what, ours, theirs, ratio(ours, theirs));
}

// printLayout
// The bytes on a terminal as wide as the screen, cells cellWidth columns wide; the
// whole play's ratio.
double printLayout(const char* layout, int cellWidth) {
    const bench::TerminalBytes b = bench::measureTerminalBytes(screens, false, cellWidth);
    if (b.oursWrong > 0)
        std::printf("  note: %d of our screens at %s, replayed, differ from the recorded ones\n",
                    b.oursWrong, layout);
    // The -1 returned here keeps printBytes from printing its closing ratio line.
    if (!b.haveCurses) {
        std::printf("  %-9s ours: first paint %ld, frame updates %ld; no ncurses reference: %s\n",
                    layout, b.oursFirst, b.oursUpdates, b.whyNot.c_str());
        return -1;
    }
    // Folding changes only what ncurses is given, so this second measurement is used for its
    // ncurses counts alone and our total comes from the first.
    const bench::TerminalBytes f = bench::measureTerminalBytes(screens, true, cellWidth);
    const long ours = b.oursFirst + b.oursUpdates;
    printRow(layout, "first paint", b.oursFirst, b.cursesFirst);
    printRow("", "frame updates", b.oursUpdates, b.cursesUpdates);
    printRow("", "all", ours, b.cursesFirst + b.cursesUpdates);
    printRow("", "all, folded", ours, f.cursesFirst + f.cursesUpdates);
    // Frame updates only, without the first paint: 42000 bytes over 420 frames would show as
    // 100.0.
    std::printf("  %-9s %-15s %8.1f %8.1f\n", "", "a frame",
                static_cast<double>(b.oursUpdates) / frames(),
                static_cast<double>(b.cursesUpdates) / frames());
    if (cellWidth == 1)
        std::printf("  %-9s (ncurses' own start, not counted: %ld bytes)\n", "", b.cursesSetup);
    return ratio(ours, b.cursesFirst + b.cursesUpdates);
}

void printBytes() {
    std::printf("\nterminal bytes: %s, the level start and %ld frames, as %s in 16 colours\n",
                level.c_str(), frames(), bench::referenceTerm);
    std::printf("  %-9s %-15s %8s %8s %7s\n", "", "", "ours", "ncurses", "ratio");
    // Only the 40-column ratio goes into the closing line; the 80-column one is just shown in the
    // table.
    const double r = printLayout("40 x 25", 1);
    printLayout("80 x 25", 2);
    std::printf(
        "  (80 x 25: each cell two columns wide; folded: ncurses given each blank in light\n"
        "  grey, since a blank's foreground cannot be seen)\n");
    if (r > 0) std::printf("terminal bytes ratio (ours/ncurses): %.3f\n", r);
}

// The highest of a set of ratios, and where it was.
struct Worst {
    double ratio = 0;
    std::string where;
    void see(double r, const std::string& proof, const char* what) {
        // Starting from 0, the first positive ratio is always taken. On a tie the earlier place
        // stays.
        if (r <= ratio) return;
        ratio = r;
        where = proof + ", " + what;
    }
};

// proofBytes
// Our bytes against ncurses' for the play of every level proof there is, at both
// widths, without and with synchronized output: on a terminal that repeats
// characters as xterm does, against ncurses for xterm; in tmux or screen, which
// do not, against ncurses for tmux, which has no repeats either; on another
// terminal without repeats (the Linux console), against ncurses for xterm, which
// has them. Returns the highest ratio.
Worst proofBytes(const std::filesystem::path& source, const std::string& dumpDir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> proofs;
    // With an error code, a folder that cannot be opened yields an empty walk instead of an
    // exception, and the table simply has no rows.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(source / "levels" / "proofs", ec))
        if (e.path().extension() == ".keys") proofs.push_back(e.path());
    // A directory walk has no fixed order; sorting keeps the rows the same from run to run.
    std::sort(proofs.begin(), proofs.end());
    std::printf(
        "\nterminal bytes of each level proof, ours / ncurses (16 colours; s: with\n"
        "synchronized output)\n");
    std::printf("  %-10s %6s | %-31s | %-31s | %s\n", "", "", "repeats, ncurses for xterm",
                "in tmux: no repeats, for tmux", "no repeats, for xterm");
    std::printf("  %-10s %6s | %7s %7s %7s %7s | %7s %7s %7s %7s | %7s %7s\n", "proof", "frames",
                "40", "40 s", "80", "80 s", "40", "40 s", "80", "80 s", "40", "80");
    Worst worst;
    for (const fs::path& proof : proofs) {
        const std::string name = proof.stem().string();
        const fs::path levelFile = source / "levels" / (name + ".glz");
        KeyScript proofScript;
        std::string error;
        std::ifstream in(proof, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (!fs::exists(levelFile) || !parseKeyScript(text, proofScript, error)) {
            std::printf("  %-10s no level, or a bad script: %s\n", name.c_str(), error.c_str());
            continue;
        }
        // The play names its level by file name alone, so the level is copied into the current
        // folder, which main has made the play folder.
        fs::copy_file(levelFile, name + ".glz", fs::copy_options::overwrite_existing, ec);
        const std::vector<platform::TextScreen> played =
            bench::recordPlay(name + ".glz", proofScript);
        std::printf("  %-10s %6zu |", name.c_str(), played.size() - 1);
        // One group of the table for each kind of terminal. Each is measured at cell widths 1 and
        // 2, with what[w - 1] as the label. withSync doubles the figures, so the groups print 4, 4
        // and 2, in step with the heading above.
        struct Column {
            bool repeat;
            bool colouredErase;
            const char* cursesTerm;
            bool withSync;
            const char* what[2];
        } columns[] = {
            {true,
             true,
             bench::referenceTerm,
             true,
             {"40 columns, repeats", "80 columns, repeats"}},
            {false,
             false,
             bench::plainTerm,
             true,
             {"40 columns, no repeats (tmux)", "80 columns, no repeats (tmux)"}},
            {false,
             true,
             bench::referenceTerm,
             false,
             {"40 columns, no repeats, ncurses for xterm",
              "80 columns, no repeats, ncurses for xterm"}},
        };
        // Once a measurement finds no ncurses reference, the rest of this proof's row is skipped.
        bool ok = true;
        for (const Column& c : columns) {
            for (int w = 1; w <= 2 && ok; ++w) {
                std::string dump;
                if (!dumpDir.empty()) {
                    // The last two groups both run without repeats, so measureTerminalBytes gives
                    // their files the same names. The "-xterm" folder keeps one from overwriting
                    // the other.
                    dump = dumpDir + "/" + name + (c.withSync ? "" : "-xterm");
                    fs::create_directories(dump, ec);
                }
                const bench::TerminalBytes b = bench::measureTerminalBytes(
                    played, false, w, dump, c.repeat, c.cursesTerm, c.colouredErase);
                if (!b.haveCurses) {
                    std::printf(" no ncurses reference: %s", b.whyNot.c_str());
                    ok = false;
                    break;
                }
                const double theirs = static_cast<double>(b.cursesFirst + b.cursesUpdates);
                const double plain = static_cast<double>(b.oursFirst + b.oursUpdates) / theirs;
                // Only our side carries the extra bytes. With 9000 of ours, 160 for sync and 10000
                // of theirs, the pair reads 0.900 and 0.916.
                const double sync =
                    static_cast<double>(b.oursFirst + b.oursUpdates + b.oursSync) / theirs;
                worst.see(plain, name, c.what[w - 1]);
                std::printf(" %7.3f", plain);
                if (c.withSync) {
                    worst.see(sync, name, c.what[w - 1]);
                    std::printf(" %7.3f", sync);
                }
                if (b.oursWrong > 0) std::printf(" (%d screens wrong)", b.oursWrong);
            }
            if (ok && c.withSync) std::printf(" |");
        }
        std::printf("\n");
    }
    if (worst.ratio > 0)
        std::printf("terminal bytes ratio of the level proofs, the highest: %.3f (%s)\n",
                    worst.ratio, worst.where.c_str());
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    // --dump=DIR: both byte streams of the terminal figure into DIR, to compare,
    // and those of each proof into DIR/PROOF.
    std::string dumpDir;
    // Our own option is taken out first, because ReportUnrecognizedArguments would refuse it and
    // end the run. Everything else, the program name included, goes on to the library.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--dump=", 7) == 0)
            dumpDir = argv[i] + 7;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

    namespace fs = std::filesystem;
    // Must be read before enterPlayFolder changes the current folder; the dump path and the
    // cleanup both need it.
    const fs::path home = fs::current_path();
    level = bench::enterPlayFolder();
    const fs::path playFolder = fs::current_path();
    script = bench::playScript();
    screens = bench::recordPlay(level, script);
    if (screens.size() < 2) {
        std::fprintf(stderr, "the recorded play has no frames\n");
        return 1;
    }
    if (!bench::sameAsDemoRunner(screens.back(), level, script))
        std::printf("note: the recorded play ends on a screen other than the demo runner's\n");
    if (!dumpDir.empty()) {
        // The current folder is now the play folder, so a relative path is tied to where the
        // program was started. An absolute one passes through unchanged.
        dumpDir = (home / dumpDir).string();
        for (int w = 1; w <= 2; ++w) {
            // Called for the files alone. The unfolded call writes our stream and ncurses'; the
            // folded one adds only the folded ncurses stream.
            bench::measureTerminalBytes(screens, false, w, dumpDir);
            bench::measureTerminalBytes(screens, true, w, dumpDir);
        }
    }
    devNull = open("/dev/null", O_WRONLY);

    // The microseconds here are what the 1e6 in the frame cost below relies on. termUpdates and
    // cursesUpdates likewise share a unit for their ratio.
    benchmark::RegisterBenchmark("frame", frameLoop)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("showLevel", drawLevel);
    benchmark::RegisterBenchmark("termFirstPaint", termFirstPaint);
    benchmark::RegisterBenchmark("cursesFirstPaint", cursesFirstPaint);
    benchmark::RegisterBenchmark("termUpdates", termUpdates)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cursesUpdates", cursesUpdates)->Unit(benchmark::kMicrosecond);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();

    std::printf("\nfigures on %ld cores (%s, %ld frames of play)\n", sysconf(_SC_NPROCESSORS_ONLN),
                level.c_str(), frames());
    // Microseconds for a whole play, made seconds, then one frame, then a share of a tick: 2100
    // over 420 frames is 5 microseconds, about 9.1e-05 of the 54.9 ms tick. The count check
    // matters because operator[] would add a missing entry as 0.
    if (keeper.cpu.count("frame"))
        std::printf("frame cost / frame time at Normal speed: %.2e\n",
                    keeper.cpu["frame"] / 1e6 / frames() / tickSeconds);
    const double paint = keeper.ratio("termFirstPaint", "cursesFirstPaint");
    const double updates = keeper.ratio("termUpdates", "cursesUpdates");
    if (paint > 0) std::printf("drawing time ratio (ours/ncurses), first paint: %.3f\n", paint);
    if (updates > 0)
        std::printf("drawing time ratio (ours/ncurses), frame updates: %.3f\n", updates);
    printBytes();
    proofBytes(GLOZ_SOURCE_DIR, dumpDir);

    std::error_code ec;
    // Steps out of the play folder before deleting it. The error codes keep a failed cleanup from
    // throwing once the figures are printed.
    fs::current_path(home, ec);
    fs::remove_all(playFolder, ec);
    return 0;
}
