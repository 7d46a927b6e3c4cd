#!/usr/bin/env bash
# Checks C++ sources against .clang-format: lists every file that clang-format
# would change and exits 1. With --fix it rewrites them in place instead.
# CLANG_FORMAT names the program (clang-format by default).
set -euo pipefail

fix=0
if [ "${1:-}" = --fix ]; then fix=1; shift; fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--fix] FILE..." >&2
  exit 2
fi

tool=${CLANG_FORMAT:-clang-format}
if ! command -v "$tool" >/dev/null 2>&1; then
  echo "$tool not found: install the clang-format package (listed in .ci/packages)" >&2
  exit 2
fi

if [ $fix = 1 ]; then
  "$tool" -i --style=file "$@"
  exit 0
fi

bad=()
for f in "$@"; do
  # --dry-run -Werror fails on any change it would make, and on a file it cannot read.
  if ! "$tool" --dry-run -Werror --style=file "$f" >/dev/null 2>&1; then
    bad+=("$f")
  fi
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "not formatted (make format rewrites them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: ${#} files checked, all formatted"
