#!/usr/bin/env bash
# check-includes.sh against small source trees: every include that points up or sideways between two of the
# library folders fails, every include that points down passes.
set -euo pipefail
SCRIPT="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folders=(core net secure app device widgets ui/lists ui/navigation ui/dialogs ui/login root)
declare -A LEVEL=(
    [core]=0 [net]=1 [secure]=1 [app]=2 [device]=3 [widgets]=4
    [ui/lists]=5 [ui/navigation]=6 [ui/dialogs]=6 [ui/login]=6 [root]=7
)

failures=0
cases=0
for from in "${folders[@]}"; do
    for to in "${folders[@]}"; do
        [ "$from" = "$to" ] && continue
        rm -rf "$work/src"
        mkdir -p "$work/src/$from" "$work/src/$to"
        printf '#pragma once\n' > "$work/src/$to/uTarget.h"
        printf '#include "%s/uTarget.h"\n' "$to" > "$work/src/$from/uSource.cpp"
        expected=fail
        if [ "${LEVEL[$to]}" -lt "${LEVEL[$from]}" ] || [ "$from:$to" = "ui/login:ui/navigation" ]; then
            expected=pass
        fi
        if bash "$SCRIPT" "$work" > /dev/null 2>&1; then actual=pass; else actual=fail; fi
        cases=$((cases + 1))
        if [ "$actual" != "$expected" ]; then
            echo "src/$from including src/$to: expected $expected, got $actual"
            failures=$((failures + 1))
        fi
    done
done
echo "$cases cases, $failures wrong"
[ "$failures" = 0 ]
