#!/usr/bin/env bash
# check-includes.sh against small source trees: every include that points up or sideways between two of the
# library folders is reported, every include that points down is not. One tree per including folder, with one
# file per included folder.
set -euo pipefail
SCRIPT="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folders=(core net secure app device widgets ui/lists ui/navigation ui/dialogs ui/login root)
declare -A LEVEL=(
    [core]=0 [secure]=1 [net]=2 [app]=3 [device]=4 [widgets]=5
    [ui/lists]=6 [ui/navigation]=7 [ui/dialogs]=7 [ui/login]=7 [root]=8
)

failures=0
cases=0
for from in "${folders[@]}"; do
    rm -rf "$work/src"
    expected=()
    mkdir -p "${folders[@]/#/$work/src/}"
    for to in "${folders[@]}"; do
        printf '#pragma once\n' > "$work/src/$to/uTarget.h"
    done
    for to in "${folders[@]}"; do
        [ "$from" = "$to" ] && continue
        name="u${to//\//}Client.cpp"
        printf '#include "%s/uTarget.h"\n' "$to" > "$work/src/$from/$name"
        if ! { [ "${LEVEL[$to]}" -lt "${LEVEL[$from]}" ] || [ "$from:$to" = "ui/login:ui/navigation" ]; }; then
            expected+=("src/$from must not include src/$to")
        fi
    done
    status=0
    output=$(bash "$SCRIPT" "$work" 2>&1) || status=$?
    reported=$(echo "$output" | grep -o 'src/[a-z/]* must not include src/[a-z/]*' | sort || true)
    wanted=$(printf '%s\n' "${expected[@]+"${expected[@]}"}" | grep . | sort || true)
    cases=$((cases + ${#folders[@]} - 1))
    if [ "$reported" != "$wanted" ]; then
        echo "src/$from: reported"; echo "$reported"; echo "but expected"; echo "$wanted"
        failures=$((failures + 1))
    fi
    if [ -n "$wanted" ] && [ "$status" = 0 ]; then
        echo "src/$from: offending includes, but the check passed"
        failures=$((failures + 1))
    fi
    if [ -z "$wanted" ] && [ "$status" != 0 ]; then
        echo "src/$from: only includes pointing down, but the check failed"
        failures=$((failures + 1))
    fi
done
echo "$cases pairs, $failures folders wrong"
[ "$failures" = 0 ]
