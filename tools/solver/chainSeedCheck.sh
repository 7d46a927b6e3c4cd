#!/bin/sh
# gloz4-chain-seed on the shipped levels: one hex state a level, the same on every
# run, not the same for two levels; a clear line and exit 1 for a level not listed
# and for the first level, which a run starts.
# usage: chainSeedCheck.sh CHAIN_SEED LEVELS_DIR
tool=$1
dir=$2
status=0
a=$("$tool" "$dir" bridge) || { echo "bridge: exit $?"; status=1; }
b=$("$tool" "$dir" bridge.glz) || { echo "bridge.glz: exit $?"; status=1; }
c=$("$tool" "$dir" mine) || { echo "mine: exit $?"; status=1; }
echo "bridge $a, bridge.glz $b, mine $c"
echo "$a" | grep -Eq '^[0-9A-F]{8}$' || { echo "not 8 hex digits: $a"; status=1; }
[ "$a" = "$b" ] || { echo "not the same state twice"; status=1; }
[ "$a" != "$c" ] || { echo "two levels with one state"; status=1; }
first=$(tr -d '\r' < "$dir/gloz.dat" | head -n 1)
for bad in "$first" nosuchlevel; do
    if msg=$("$tool" "$dir" "$bad" 2>&1); then
        echo "$bad: exit 0"
        status=1
    fi
    case $msg in
    "gloz4-chain-seed: $bad "*) echo "$bad: $msg" ;;
    *) echo "$bad: no clear message: $msg"; status=1 ;;
    esac
done
exit $status
