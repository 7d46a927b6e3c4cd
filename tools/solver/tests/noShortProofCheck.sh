#!/bin/sh
# noShortProof.sh with stand-in solvers: a search that finds nothing passes, a
# win fails, and so does a solver that crashes or cannot load the level.
# usage: noShortProofCheck.sh NOSHORTPROOF LEVELS_DIR
check=$1
dir=$2
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
stub() { printf '#!/bin/sh\n%s\n' "$2" > "$tmp/$1"; chmod +x "$tmp/$1"; }
stub none 'echo "no way found" >&2; exit 1'
stub win 'exit 0'
stub crash 'kill -SEGV $$'
stub unloadable 'echo "cannot open level" >&2; exit 1'

out=$("$check" "$tmp/none" "$dir" 1 8) || fail "a search that found nothing failed: $out"
case "$out" in *"no proof under 60 frames"*) ;; *) fail "no level searched: $out" ;; esac
out=$("$check" "$tmp/win" "$dir" 1 8) && fail "a short win passed: $out"
case "$out" in *"won in fewer than 60 frames"*) ;; *) fail "the win is not said: $out" ;; esac
for s in crash unloadable; do
    out=$("$check" "$tmp/$s" "$dir" 1 8) && fail "a solver that ends as '$s' passed: $out"
    case "$out" in *"did not end as a search does"*) ;; *) fail "the $s is not said: $out" ;; esac
done
echo "noShortProof: passes on no short way, fails on a win, a crash and a level that does not load"
