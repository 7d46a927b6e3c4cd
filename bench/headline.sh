#!/usr/bin/env bash
# The worst of make bench's figures in a few lines: the highest ratio of our
# terminal bytes over ncurses' of every proof, and the CPU of each program left
# waiting. Reads the figures as make bench printed them; never fails.
#
# usage: headline.sh FIGURES
set -uo pipefail
figures=${1:?usage: $0 FIGURES}

bytes=$(sed -n 's/^terminal bytes ratio of the level proofs, the highest: //p' "$figures" | tail -n1)
terminal=$(sed -n 's/^idle CPU share at Normal speed: //p' "$figures" | tail -n1)
# "cpu of NAME on WHAT, window WxH, render driver D, N s: X% of a core"
window() {
  grep -E "^cpu of $1 on $2, window $3, render driver $4," "$figures" |
    sed -n 's/.*: \([0-9.]*%\) of a core$/\1/p' | head -n1
}
level=$(grep -oE '^cpu of gloz4-pc-sdl on [^,]+' "$figures" | grep -v 'the menu' | head -n1 | sed 's/.* on //')
playing=$(window gloz4-pc-sdl "$level" '[0-9]+x[0-9]+' default)
playingLarge=$(window gloz4-pc-sdl "$level" 1600x1200 default)
playingSoftware=$(window gloz4-pc-sdl "$level" '[0-9]+x[0-9]+' software)
menu=$(window gloz4-pc-sdl "the menu" '[0-9]+x[0-9]+' default)
editor=$(window gloz4-edit-sdl "$level" '[0-9]+x[0-9]+' default)
# The page's "all" line after each of its two waits.
page=$(awk '/^menu, waiting for a key:/ {w = "menu"} /^level 1 at/ {w = "playing"}
  w && $1 == "all" {printf "%s%s %s", sep, w, $2 "%"; sep = ", "; w = ""}' "$figures")

# The highest of the CPU figures, and whose.
highest=$(printf '%s\n' "${terminal%%%*} the terminal" "${playing%%%*} the window playing" \
  "${playingLarge%%%*} the window at 1600 x 1200" "${playingSoftware%%%*} the window, software renderer" \
  "${menu%%%*} the window's menu" "${editor%%%*} the window editor" \
  $(printf '%s\n' "$page" | tr ',' '\n' | sed -n 's/^ *\([a-z]*\) \([0-9.]*\)%$/\2 the page (\1)/p' | tr ' ' '_') |
  sed 's/_/ /g' | awk '$1 ~ /^[0-9.]+$/' | sort -g -r | head -n1)

echo
echo "the worst case: terminal bytes ${bytes:-not measured}; cpu ${highest:+${highest%% *}% of a core, ${highest#* }}"
echo "  terminal bytes, ours / ncurses, highest over every proof: ${bytes:-not measured}"
echo "  cpu, gloz4-pc waiting in a terminal: ${terminal:-not measured}"
echo "  cpu, the window playing $level: ${playing:-not measured} (1600 x 1200: ${playingLarge:-not measured}; SDL's software renderer: ${playingSoftware:-not measured})"
echo "  cpu, the window idle at its menu: ${menu:-not measured}"
echo "  cpu, the window editor idle: ${editor:-not measured}"
echo "  cpu, the page: ${page:-not measured}"
