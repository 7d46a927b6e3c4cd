#!/bin/sh
# make bench: the figures of the bench preset's build, kept in BUILD/figures.txt,
# then their headline. Never a failure on a figure.
#   bench/run.sh BUILD LEVEL SECONDS
set -u
build=$1
level=$2
seconds=$3
{
    if [ -x "$build/bench/gloz-bench" ]; then "$build/bench/gloz-bench"; fi
    bench/cpuWait.sh "$build/gloz4-pc" "$build/bench/spinWait" "$level" "$seconds"
    echo
    if [ -x "$build/gloz4-pc-sdl" ] && [ -x "$build/gloz4-edit-sdl" ]; then
        bench/cpuWindow.sh "$build/gloz4-pc-sdl" "$level" "$seconds"
        bench/cpuWindow.sh "$build/gloz4-pc-sdl" "$level" "$seconds" 1600x1200
        SDL_RENDER_DRIVER=software bench/cpuWindow.sh "$build/gloz4-pc-sdl" "$level" "$seconds"
        bench/cpuWindow.sh "$build/gloz4-pc-sdl" - "$seconds"
        bench/cpuWindow.sh "$build/gloz4-edit-sdl" "$level" "$seconds"
    else
        echo "cpu of the window programs: skipped, they were not built (libsdl2-dev, console-setup-linux)"
    fi
    echo
    if command -v em-config >/dev/null && command -v node >/dev/null && command -v chromium >/dev/null; then
        ${MAKE:-make} --no-print-directory bench-web
    else
        echo "cpu of the page: skipped, it needs emscripten, nodejs and chromium"
    fi
} 2>&1 | tee "$build/figures.txt"
bench/headline.sh "$build/figures.txt"
