#!/bin/sh
# No level after the fifth may be won in fewer than 60 frames: the solver, searching
# every order of the diamonds at once, must find no proof within 59 frames.
# usage: noShortProof.sh SOLVER LEVELS_DIR [PART PARTS]
# With PART and PARTS, only every PARTS-th of those levels from the PART-th on,
# so that the parts run side by side and together search each level once.
solver=$1
dir=$2
part=${3:-1}
parts=${4:-1}
status=0
n=0
searched=0
# The last entry is the ending room, which has no exit.
names=$(tr -d '\r' < "$dir/gloz.dat")
count=$(printf '%s\n' "$names" | wc -l)
for name in $names; do
    n=$((n + 1))
    [ "$n" -le 5 ] && continue
    [ "$n" -eq "$count" ] && continue
    [ $(((n - 6) % parts + 1)) -eq "$part" ] || continue
    searched=$((searched + 1))
    # Only the search's own "no way found" counts: a crash or a level that does
    # not load must not pass for a level without a short way.
    said=$("$solver" --one-leg --frames 59 "$dir/$name.glz" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" -eq 0 ]; then
        echo "$name: won in fewer than 60 frames"
        status=1
    elif [ "$rc" -eq 1 ] && [ "$said" = "no way found" ]; then
        echo "$name: no proof under 60 frames"
    else
        echo "$name: the search did not end as a search does (status $rc): $said"
        status=1
    fi
done
if [ "$searched" -eq 0 ]; then
    echo "part $part of $parts holds no level to search"
    status=1
fi
exit $status
