#!/usr/bin/env bash
# The format check of format.sh, on copies in a folder of its own with the
# repository's .clang-format: a source in the house style passes and is left
# alone by --fix; the same source laid out otherwise fails, is named, and --fix
# turns it into the house-style one byte for byte.
set -uo pipefail
root=$1
here=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v "${CLANG_FORMAT:-clang-format}" >/dev/null 2>&1; then
  echo "skipped: clang-format is not installed (package clang-format)"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "$root/.clang-format" "$tmp/"

cat > "$tmp/styled.cpp" <<'SRC'
// A sample in the house style.
#include <cstdint>
#include <cstring>

#include "game/state.h"

namespace {

struct Counter {
public:
    int value = 0;  // how many so far
    int limit = 9;  // where it stops
};

int clampScore(int32_t sum) { return sum > INT16_MAX ? INT16_MAX : static_cast<int>(sum); }

int stepOf(uint8_t tile, const char* name) {
    switch (tile) {
    case 16: return 1;
    case 17: return -1;
    default: break;
    }
    if (tile == 0) return std::strlen(name) > 0 ? 0 : -1;
    for (int i = 0; i < 3; ++i) tile = static_cast<uint8_t>(tile + i);
    return tile;
}

}  // namespace
SRC

# The same code: includes out of order, two-space indents, a brace of its own,
# cases indented, spacing lost and the one-line forms broken up.
cat > "$tmp/unstyled.cpp" <<'SRC'
// A sample in the house style.
#include <cstring>
#include <cstdint>

#include "game/state.h"

namespace {

struct Counter {
  public:
  int value=0; // how many so far
  int limit = 9;        // where it stops
};

int clampScore(int32_t sum)
{
  return sum > INT16_MAX ? INT16_MAX : static_cast<int>(sum);
}

int stepOf(uint8_t tile, const char *name) {
  switch (tile) {
    case 16:
      return 1;
    case 17: return -1;
    default: break;
  }
  if (tile == 0)
    return std::strlen(name)>0 ? 0 : -1;
  for (int i = 0; i < 3; ++i)
    tile = static_cast<uint8_t>(tile + i);
  return tile;
}

} // namespace
SRC
cp "$tmp/styled.cpp" "$tmp/styled.orig"

out=$("$here/format.sh" "$tmp/styled.cpp" 2>&1) || fail "a file in the house style fails: $out"

out=$("$here/format.sh" "$tmp/styled.cpp" "$tmp/unstyled.cpp" 2>&1) && fail "an unformatted file passes: $out"
case "$out" in *unstyled.cpp*) ;; *) fail "the unformatted file is not named: $out" ;; esac
case "$out" in *"/styled.cpp"*) fail "the formatted file is named: $out" ;; esac

"$here/format.sh" --fix "$tmp/styled.cpp" "$tmp/unstyled.cpp" || fail "--fix failed"
cmp -s "$tmp/styled.cpp" "$tmp/styled.orig" || fail "--fix changed a formatted file"
cmp -s "$tmp/unstyled.cpp" "$tmp/styled.orig" || fail "--fix gave: $(diff "$tmp/styled.orig" "$tmp/unstyled.cpp")"
out=$("$here/format.sh" "$tmp/styled.cpp" "$tmp/unstyled.cpp" 2>&1) || fail "fails after --fix: $out"
echo "format: fails on the unformatted copy and names it; passes on the formatted one and after --fix"
