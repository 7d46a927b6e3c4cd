#!/bin/sh
# The browser tests as CTest runs them.
#   webTests.sh build SOURCE_DIR WEB_BUILD          the pages, by the web preset
#   webTests.sh SUITE SOURCE_DIR WEB_BUILD LEVEL_TOOL   tests/web/SUITE.mjs on them
# Exit 77 means skipped: emscripten, nodejs or chromium is missing. The pages are
# built one compile at a time (GLOZ_WEB_JOBS), as one of the tests running at once.
set -u
step=$1
source=$2
web=$3

missing=
for tool in em-config em++ node chromium; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "SKIPPED: the browser tests need emscripten, nodejs and chromium (missing:$missing)"
    exit 77
fi
# Emscripten's optimiser finds Debian's acorn there.
NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
export NODE_PATH

case $step in
build)
    cd "$source" && mkdir -p "$web" || exit 1
    cmake --preset web -B "$web" >"$web/configure.log" 2>&1 ||
        { cat "$web/configure.log"; exit 1; }
    exec cmake --build "$web" --target web -j "${GLOZ_WEB_JOBS:-1}"
    ;;
*)
    GLOZ_LEVEL_TOOL=$4
    export GLOZ_LEVEL_TOOL
    exec node "$source/tests/web/$step.mjs" "$web/web"
    ;;
esac
