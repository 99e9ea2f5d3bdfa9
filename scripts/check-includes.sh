#!/usr/bin/env bash
# Fails when an #include points up the library stack or sideways between two folders of one layer:
#   core < net, secure < app < device < widgets < ui/lists < ui/navigation, ui/dialogs, ui/login < root
# Of the windows, only the login flow may include the main window (ui/login -> ui/navigation).
# Usage: check-includes.sh [source root]; prints every offending line.
set -euo pipefail
ROOT="${1:-$(dirname "$0")/..}"
cd "$ROOT/src"

declare -A LEVEL=(
    [core]=0 [net]=1 [secure]=1 [app]=2 [device]=3 [widgets]=4
    [ui/lists]=5 [ui/navigation]=6 [ui/dialogs]=6 [ui/login]=6 [root]=7
)
# Includes allowed between two folders of the same layer.
declare -A SIDEWAYS=([ui/login:ui/navigation]=1)

status=0
for folder in "${!LEVEL[@]}"; do
    [ -d "$folder" ] || continue
    for target in "${!LEVEL[@]}"; do
        [ "$folder" = "$target" ] && continue
        if [ "${LEVEL[$target]}" -lt "${LEVEL[$folder]}" ] || [ -n "${SIDEWAYS[$folder:$target]:-}" ]; then
            continue
        fi
        # Quoted includes name their folder; a bare file name of another folder would not resolve anyway.
        if hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$target/" "$folder" \
            --include='*.h' --include='*.cpp'); then
            echo "check-includes: src/$folder must not include src/$target:" >&2
            echo "$hits" | sed 's/^/  src\//' >&2
            status=1
        fi
    done
done
[ "$status" = 0 ] && echo "check-includes: no include points up the library stack or sideways"
exit "$status"
