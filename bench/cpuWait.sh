#!/usr/bin/env bash
# CPU use while the game waits: gloz4-pc playing a level in test mode at "Normal"
# speed in a tmux pane, no key pressed, against a process that waits by spinning
# on the clock, both over the same wall time. Never fails on a figure.
#
# usage: cpuWait.sh GAME SPINNER LEVEL [SECONDS]
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 GAME SPINNER LEVEL [SECONDS]" >&2
  exit 2
fi
game=$(realpath "$1")
spinner=$(realpath "$2")
level=$(realpath "$3")
seconds=${4:-10}

if ! command -v tmux >/dev/null; then
  echo "cpu while waiting: skipped, tmux is not installed"
  exit 0
fi

work=$(mktemp -d)
server="gloz-bench-$$"
spinPid=""
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  if [ -n "$spinPid" ]; then kill "$spinPid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# utime + stime of a process, in clock ticks.
cpuTicks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }  # past the command name, which may hold blanks
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}

# Time on a processor in nanoseconds, finer than the ticks where the kernel keeps it.
cpuNs() {
  if [ -r "/proc/$1/schedstat" ]; then
    local run _
    read -r run _ <"/proc/$1/schedstat"
    echo "$run"
  else
    echo ""
  fi
}

nowNs() { date +%s%N; }

# A fresh folder: no options file of a player's to change the pace.
cp "$level" "$work/"
name=$(basename "$level")
tmux -L "$server" -f /dev/null new-session -d -s bench -x 40 -y 25 \
  "cd '$work' && exec '$game' '$name' 2>'$work/err'"
tmux -L "$server" set -g status off >/dev/null 2>&1 || true
gamePid=$(tmux -L "$server" display -p -t bench '#{pane_pid}')
"$spinner" $((seconds + 5)) &
spinPid=$!

# Past the start (the keyboard protocol probe waits a moment).
sleep 1
if ! kill -0 "$gamePid" 2>/dev/null || [ "$(cat "/proc/$gamePid/comm" 2>/dev/null)" != "$(basename "$game" | cut -c1-15)" ]; then
  echo "cpu while waiting: skipped, the game did not keep running: $(cat "$work/err" 2>/dev/null)"
  exit 0
fi

if [ -z "$(tmux -L "$server" capture-pane -p -t bench | tr -d ' \n')" ]; then
  echo "cpu while waiting: skipped, the game shows nothing"
  exit 0
fi

t0=$(nowNs)
g0=$(cpuTicks "$gamePid"); s0=$(cpuTicks "$spinPid")
gn0=$(cpuNs "$gamePid"); sn0=$(cpuNs "$spinPid")
sleep "$seconds"
g1=$(cpuTicks "$gamePid"); s1=$(cpuTicks "$spinPid")
gn1=$(cpuNs "$gamePid"); sn1=$(cpuNs "$spinPid")
t1=$(nowNs)

hz=$(getconf CLK_TCK)
wallNs=$((t1 - t0))
# The scheduler's clock where the kernel keeps it: a process that sleeps between
# ticks is seldom caught running by the tick-sampled utime + stime.
if [ -n "$gn0" ] && [ -n "$sn0" ]; then
  gameNs=$((gn1 - gn0)) spinNs=$((sn1 - sn0)) clock="scheduler clock"
else
  gameNs=$(((g1 - g0) * 1000000000 / hz)) spinNs=$(((s1 - s0) * 1000000000 / hz)) clock="utime + stime"
fi
echo
echo "cpu while waiting: $name at Normal speed in a 40 x 25 tmux pane, no keys, $((wallNs / 1000000)) ms, $(nproc) cores"
awk -v gt=$((g1 - g0)) -v st=$((s1 - s0)) -v hz="$hz" -v g="$gameNs" -v s="$spinNs" -v wall="$wallNs" -v clock="$clock" 'BEGIN {
  printf "  %-10s %12s %10s\n", "", "utime+stime", "cpu ms"
  printf "  %-10s %6d ticks %10.1f  %6.2f%% of a core\n", "gloz4-pc", gt, g / 1e6, g * 100 / wall
  printf "  %-10s %6d ticks %10.1f  %6.2f%% of a core\n", "spinning", st, s / 1e6, s * 100 / wall
  printf "  (cpu ms by the %s)\n", clock
  printf "idle CPU share at Normal speed: %.2f%% of a core\n", g * 100 / wall
  printf "cpu ratio while waiting (ours/spinning): %.4f\n", (s > 0 ? g / s : -1)
}'
