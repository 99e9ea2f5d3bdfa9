#!/usr/bin/env bash
# Debian's package checker on the package: any error or warning fails (information and pedantic hints aside).
#
#   package_lintian.sh <built build folder | .deb file>
#
# A build folder is packed first (cpack, in a temporary folder). Exit code 77 means skipped: lintian missing.
set -euo pipefail
SKIP=77
[ "$#" -eq 1 ] || { echo "usage: $0 <build folder | .deb>" >&2; exit 2; }
command -v lintian >/dev/null || {
    echo "package-lintian: skipped, lintian is missing (scripts/install-deps.sh installs it)"
    exit "$SKIP"
}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
if [ -d "$1" ]; then
    [ -f "$1/CPackConfig.cmake" ] || { echo "package-lintian: $1 is no configured build folder" >&2; exit 1; }
    cpack --config "$1/CPackConfig.cmake" -G DEB -B "$WORK/deb" >"$WORK/cpack.log" 2>&1 ||
        { cat "$WORK/cpack.log"; echo "package-lintian: cpack failed" >&2; exit 1; }
    DEB=$(ls "$WORK"/deb/quenor_*.deb)
else
    DEB="$1"
fi

# lintian warns once that it runs as root; its findings are the lines "<E|W|I|P>: <package>...".
lintian --no-tag-display-limit "$DEB" >"$WORK/lintian.log" 2>&1 || true
findings=$(grep -E '^[EW]: ' "$WORK/lintian.log" || true)
if [ -n "$findings" ]; then
    echo "package-lintian: $(basename "$DEB"):"
    echo "$findings"
    exit 1
fi
if grep -qE '^(internal error|.*: (No such|cannot|failed))' "$WORK/lintian.log"; then
    cat "$WORK/lintian.log"
    echo "package-lintian: lintian did not finish" >&2
    exit 1
fi
echo "package-lintian: $(basename "$DEB") has no error and no warning"
