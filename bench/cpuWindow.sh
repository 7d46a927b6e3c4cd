#!/usr/bin/env bash
# CPU use of a window program left alone: in an Xvfb of its own (software GL, as
# on a desktop without a GPU driver), the program started on a level, no key
# pressed, every thread's time on a processor over the same wall time. Never
# fails on a figure.
#
# usage: cpuWindow.sh PROGRAM LEVEL [SECONDS] [WxH]
#   LEVEL: a level file, or - for none (the game's menu);
#   WxH: the window resized to that after it opened (the display is 1600 x 1200);
#   SDL_RENDER_DRIVER and the like pass through from the environment.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 PROGRAM LEVEL [SECONDS] [WxH]" >&2
  exit 2
fi
program=$(realpath "$1")
level=-
[ "$2" = - ] || level=$(realpath "$2")
seconds=${3:-30}
size=${4:-}
name=$(basename "$program")

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "cpu of $name: skipped, $tool is not installed"
    exit 0
  fi
done

work=$(mktemp -d)
xPid=""
gamePid=""
cleanup() {
  if [ -n "$gamePid" ]; then kill "$gamePid" 2>/dev/null || true; fi
  if [ -n "$xPid" ]; then kill "$xPid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server names its own free display.
Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp >"$work/display" 2>"$work/xerr" &
xPid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "cpu of $name: skipped, Xvfb did not start"
  exit 0
fi
export DISPLAY=":$(head -n1 "$work/display")"

args=()
if [ "$level" != - ]; then
  cp "$level" "$work/"
  args=("$(basename "$level")")
fi
(cd "$work" && exec "$program" "${args[@]}" >"$work/out" 2>"$work/err") &
gamePid=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --pid "$gamePid" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "cpu of $name: skipped, no window came: $(cat "$work/err" 2>/dev/null)"
  exit 0
fi
if [ -n "$size" ]; then
  xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
fi
# Past the start and the first paint.
sleep 2
if ! kill -0 "$gamePid" 2>/dev/null; then
  echo "cpu of $name: skipped, it did not keep running: $(cat "$work/err" 2>/dev/null)"
  exit 0
fi

# Every thread's time on a processor (the GL driver draws in threads of its own).
cpuNs() {
  local sum=0 run rest t
  for t in /proc/"$1"/task/*/schedstat; do
    if [ -r "$t" ] && read -r run rest <"$t"; then sum=$((sum + run)); fi
  done
  echo "$sum"
}
nowNs() { date +%s%N; }

t0=$(nowNs)
c0=$(cpuNs "$gamePid")
sleep "$seconds"
c1=$(cpuNs "$gamePid")
t1=$(nowNs)
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
awk -v c=$((c1 - c0)) -v wall=$((t1 - t0)) -v name="$name" -v g="$geometry" \
  -v driver="${SDL_RENDER_DRIVER:-default}" \
  -v level="$([ "$level" = - ] && echo "the menu" || basename "$level")" 'BEGIN {
  printf "cpu of %s on %s, window %s, render driver %s, %.0f s: %.2f%% of a core\n",
    name, level, g, driver, wall / 1e9, c * 100 / wall
}'
