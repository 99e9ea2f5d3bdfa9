#!/usr/bin/env bash
# Checks the built programs and the crypt plugin module as Debian checks a package's binaries: hardening-check
# finds stack protector, fortified libc calls, PIE, read-only relocations bound at start (relro, now), and CET
# branch protection in each. Besides, each exports nothing but what must be exported: the engine's plugin
# entry point firebird_plugin in the program and the plugin module, and nothing in the tools.
#
#   hardening_check.sh <program> <cli> <demo server> <plugin module>
#
# Exit code 77 means skipped: hardening-check (devscripts) missing, or a sanitizer build, which is not hardened.
set -euo pipefail
SKIP=77
[ "$#" -eq 4 ] || { echo "usage: $0 <program> <cli> <demo server> <plugin module>" >&2; exit 2; }
if [ "${QUENOR_HARDENED:-ON}" != "ON" ]; then
    echo "hardening-check: skipped, this build is a sanitizer build without the hardening flags"
    exit "$SKIP"
fi
command -v hardening-check >/dev/null || {
    echo "hardening-check: skipped, hardening-check is missing (Debian package devscripts, scripts/install-deps.sh)"
    exit "$SKIP"
}

status=0
# Any check that reports "no" fails; "unknown" is what a binary without a matching function gets.
hardening-check "$@" || status=1

# The functions a file puts into its dynamic symbol table for others to call.
exported() {
    nm -D --defined-only "$1" | awk '$2 ~ /^[TWi]$/ { print $3 }' | sort
}
expect_exports() {
    local file="$1" expected="$2" actual
    actual="$(exported "$file" | paste -sd' ')"
    if [ "$actual" != "$expected" ]; then
        echo "hardening-check: $(basename "$file") exports \"$actual\", expected \"$expected\"" >&2
        status=1
    fi
}
expect_exports "$1" firebird_plugin
expect_exports "$2" ""
expect_exports "$3" ""
expect_exports "$4" firebird_plugin
exit "$status"
