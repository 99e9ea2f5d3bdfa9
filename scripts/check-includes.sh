#!/usr/bin/env bash
# Fails when an #include points up the library stack or sideways between two folders of one layer:
#   core < secure < net < app < device < widgets < ui/lists < ui/navigation, ui/dialogs, ui/login < root
# (the transport keeps the server password in the secure heap, so net lies above secure).
# Of the windows, only the login flow may include the main window (ui/login -> ui/navigation).
# Usage: check-includes.sh [source root]; prints every offending line.
set -euo pipefail
ROOT="${1:-$(dirname "$0")/..}"
cd "$ROOT/src"

# Quoted includes name their folder; a bare file name of another folder would not resolve anyway.
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z_/]+/' . --include='*.h' --include='*.cpp' |
    awk '
    BEGIN {
        split("core:0 secure:1 net:2 app:3 device:4 widgets:5 ui/lists:6 ui/navigation:7 ui/dialogs:7 ui/login:7 root:8", pairs, " ")
        for (i in pairs) { split(pairs[i], p, ":"); level[p[1]] = p[2] }
        sideways["ui/login>ui/navigation"] = 1
    }
    # The library folder a path lies in: its first two parts for ui/, else its first part.
    function folder(path,   parts, n) {
        n = split(path, parts, "/")
        if (parts[1] == "ui" && n > 2) return "ui/" parts[2]
        return parts[1]
    }
    {
        file = $0; sub(/^\.\//, "", file); sub(/:.*/, "", file)
        target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        from = folder(file); to = folder(target)
        if (!(from in level) || !(to in level) || from == to) next
        if (level[to] < level[from] || (from ">" to) in sideways) next
        line = $0; sub(/^\.\//, "", line)
        print "check-includes: src/" from " must not include src/" to ": src/" line > "/dev/stderr"
        bad = 1
    }
    END {
        if (bad) exit 1
        print "check-includes: no include points up the library stack or sideways"
    }'
