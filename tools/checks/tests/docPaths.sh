#!/usr/bin/env bash
# The path check of docPaths.sh, on a document and a tree of its own: it passes
# while every named path exists and fails, naming it, once one is gone.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$tmp/root/game" "$tmp/root/tests" "$tmp/root/builds/pc"
touch "$tmp/root/game/state.h" "$tmp/root/tests/rollers_pc.cpp" "$tmp/root/builds/pc/build.h"
cat > "$tmp/doc.md" <<'DOC'
The state is in `game/state.h`, the folder is `game/`, tests match `tests/*_pc.cpp`.
Names that are no paths: `keyISR`, `make test`, `ctest -R rollers`, `--gtest_filter=A.*`.
Build outputs are not checked: `build/tests/tests_pc`, `build-asan/`; sources are: `builds/pc/build.h`.

```
build/tests/tests_pc --gtest_filter='Rollers.*'
```
DOC

out=$("$here/docPaths.sh" "$tmp/doc.md" "$tmp/root" 2>&1) || fail "all paths present, yet: $out"
case "$out" in *"4 paths"*) ;; *) fail "expected 4 paths checked: $out" ;; esac

rm "$tmp/root/game/state.h"
out=$("$here/docPaths.sh" "$tmp/doc.md" "$tmp/root" 2>&1) && fail "a missing file passed: $out"
case "$out" in *'`game/state.h`'*) ;; *) fail "the missing file is not named: $out" ;; esac

touch "$tmp/root/game/state.h"
rm "$tmp/root/tests/rollers_pc.cpp"
out=$("$here/docPaths.sh" "$tmp/doc.md" "$tmp/root" 2>&1) && fail "a pattern without a match passed: $out"
case "$out" in *'`tests/*_pc.cpp`'*) ;; *) fail "the pattern is not named: $out" ;; esac

rmdir "$tmp/root/tests"
touch "$tmp/root/tests"
sed -i 's|`game/`|`tests/`|' "$tmp/doc.md"
out=$("$here/docPaths.sh" "$tmp/doc.md" "$tmp/root" 2>&1) && fail "a file where a folder is named passed: $out"
case "$out" in *'`tests/`'*) ;; *) fail "the folder is not named: $out" ;; esac

# A name said to be in a file must stand there as a word, on one line or two.
rm "$tmp/root/tests"
mkdir -p "$tmp/root/tests"
printf 'void gameMain() {}\nnamespace support { void startLevel(); }\n' > "$tmp/root/game/state.h"
cat > "$tmp/doc2.md" <<'DOC'
`gameMain` in `game/state.h` starts it; tests call `support::startLevel` (`game/state.h`) and
`gameMain()` of
`game/state.h`.
DOC
out=$("$here/docPaths.sh" "$tmp/doc2.md" "$tmp/root" 2>&1) || fail "names present, yet: $out"
case "$out" in *"3 names"*) ;; *) fail "expected 3 names checked: $out" ;; esac
printf 'void gameMainLoop() {}\nvoid startLevel();\n' > "$tmp/root/game/state.h"
out=$("$here/docPaths.sh" "$tmp/doc2.md" "$tmp/root" 2>&1) && fail "a name gone from its file passed: $out"
case "$out" in *'`gameMain` is in `game/state.h`'*) ;; *) fail "the name is not said: $out" ;; esac
echo "docPaths: passes on present paths and names, fails on a missing file, pattern, folder and name"
