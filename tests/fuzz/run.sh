#!/bin/sh
# make fuzz: each target of the fuzz preset's build for SECONDS seconds, from its
# corpus in BUILD/corpus and the seeds in tests/fuzz/corpus (the level targets
# on the shipped levels too); what they find goes to BUILD/findings.
#   tests/fuzz/run.sh BUILD SECONDS TARGET:SEEDS...
set -eu
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(pwd)
mkdir -p "$build/findings"
for t in "$@"; do
    name=${t%%:*}
    seeds=${t#*:}
    mkdir -p "$build/corpus/$name"
    echo "== $name, $seconds s"
    extra=
    [ "$seeds" = level ] && extra=$here/levels
    # shellcheck disable=SC2086 # extra is one folder or none
    "$build/tests/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" \
        "$build/corpus/$name" "$here/tests/fuzz/corpus/$seeds" $extra
done
