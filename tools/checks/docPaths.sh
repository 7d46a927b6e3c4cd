#!/usr/bin/env bash
# Checks that every path a Markdown document names in backticks exists: each
# inline code span outside fenced blocks that holds a '/' and no blank, such
# as `game/state.h` or `platform/term/`, is taken relative to ROOT. A '*' in it
# must match at least one file. Build folders (`build/`, `build-asan/`, ...)
# are outputs, not checked; commands belong in fenced blocks, which are not read.
# A name said to be in a file ("`gameMain` in `game/gameLoop.cpp`", or
# "`KeyRouter` (`platform/term/keyRouter.h`)") must stand in that file as a word;
# of `a::b` and `f()` the word is `b` and `f`.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 DOCUMENT ROOT" >&2
  exit 2
fi
doc=$1
root=$2
if [ ! -f "$doc" ]; then
  echo "$doc: no such file" >&2
  exit 1
fi

missing=0
checked=0
while IFS= read -r span; do
  case "$span" in
    *' '* | *'://'* | '$'* | -* | *'='* | *'<'* | *'>'*) continue ;;
    build/* | build-*) continue ;;
    */*) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  case "$span" in
    *'*'*) if compgen -G "$root/$span" >/dev/null; then continue; fi ;;
    *) if [ -e "$root/$span" ]; then continue; fi ;;
  esac
  echo "$doc names \`$span\`, which does not exist" >&2
  missing=$((missing + 1))
done < <(awk '/^[ \t]*```/ { fenced = !fenced; next } !fenced' "$doc" | grep -o '`[^`]*`' | tr -d '`')

# The unfenced text as one line, so that a name and its file may stand on two.
text=$(awk '/^[ \t]*```/ { fenced = !fenced; next } !fenced' "$doc" | tr '\n' ' ')
names=0
while IFS= read -r ref; do
  [ -n "$ref" ] || continue
  name=${ref%%\`*}
  file=${ref##*\`}
  [ -f "$root/$file" ] || continue  # a missing file is said above
  word=${name%'()'}
  word=${word##*::}
  names=$((names + 1))
  if grep -qw -- "$word" "$root/$file"; then continue; fi
  echo "$doc says \`$name\` is in \`$file\`, which has no $word" >&2
  missing=$((missing + 1))
done < <(grep -oE '`[A-Za-z_][A-Za-z0-9_:]*(\(\))?`( in|,? from| of)? \(?`[^` ]+/[^` ]+\.[a-z]+`' <<<"$text" |
  sed -E 's/^`([^`]*)`[^`]*`([^`]*)`$/\1`\2/')

if [ $missing -gt 0 ]; then exit 1; fi
echo "$doc: $checked paths, all present; $names names, each in its file"
