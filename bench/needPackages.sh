#!/usr/bin/env bash
# Installs what the benchmarks need and a fresh machine may lack: Google Benchmark,
# and ncursesw for the terminal's reference. Without root, says what is missing.
set -euo pipefail

need=()
dpkg -s libbenchmark-dev >/dev/null 2>&1 || [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
dpkg -s libncurses-dev >/dev/null 2>&1 || [ -f /usr/include/ncursesw/curses.h ] || need+=(libncurses-dev)
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null; } ||
    echo "bench: could not install ${need[*]}" >&2
else
  echo "bench: missing ${need[*]} (install them to get every figure)" >&2
fi
