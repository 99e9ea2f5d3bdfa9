#!/usr/bin/env bash
# Fails when an #include points up the library stack: core < net, secure < app < ui, device.
# Usage: check-includes.sh [source root]; prints every offending line.
set -euo pipefail
ROOT="${1:-$(dirname "$0")/..}"
cd "$ROOT/src"

# folder: the folders it must not include from
declare -A FORBIDDEN=(
    [core]="net secure app ui device"
    [net]="app ui device"
    [secure]="app ui device"
    [app]="ui device"
)

status=0
for folder in "${!FORBIDDEN[@]}"; do
    [ -d "$folder" ] || continue
    for target in ${FORBIDDEN[$folder]}; do
        # Quoted includes name their folder; a bare file name of another folder would not resolve anyway.
        if hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$target/" "$folder" --include='*.h' --include='*.cpp'); then
            echo "check-includes: src/$folder must not include src/$target:" >&2
            echo "$hits" | sed 's/^/  src\//' >&2
            status=1
        fi
    done
done
[ "$status" = 0 ] && echo "check-includes: no include points up the library stack"
exit "$status"
