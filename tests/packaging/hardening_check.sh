#!/usr/bin/env bash
# Checks the built programs and the crypt plugin module as Debian checks a package's binaries: hardening-check
# finds stack protector, fortified libc calls, PIE, read-only relocations bound at start (relro, now), and CET
# branch protection in each. Besides, each exports no function but what must be exported: the engine's plugin
# entry point firebird_plugin in the program and the plugin module, nothing in the tools (template code the
# shared libraries also define stays visible, as the linker wants it; it is weak, never our own).
#
#   hardening_check.sh <compile_commands.json> <program> <cli> <demo server> <plugin module>
#
# Two of hardening-check's findings depend on more than our flags, so they are checked where they can be:
# - CET: the linker marks a binary only when every object in it is marked, and Debian 12's C library start files
#   (crti.o, crtn.o) are not; the mark is required where they have it, elsewhere every compile command must
#   carry -fcf-protection.
# - Fortified calls: a binary passes when one call was fortified. In the program and the plugin module every
#   libc copy goes into a buffer whose size only the running code knows (strings, the tables' heaps), so
#   hardening-check reports "only unprotected functions", its documented false alarm; the tools must pass, and
#   every compile command of an optimised build must define _FORTIFY_SOURCE.
#
# Exit code 77 means skipped: hardening-check (devscripts) missing, or a sanitizer build, which is not hardened.
set -euo pipefail
SKIP=77
[ "$#" -eq 5 ] || {
    echo "usage: $0 <compile_commands.json> <program> <cli> <demo server> <plugin module>" >&2
    exit 2
}
COMMANDS="$1"
shift
if [ "${QUENOR_HARDENED:-ON}" != "ON" ]; then
    echo "hardening-check: skipped, this build is a sanitizer build without the hardening flags"
    exit "$SKIP"
fi
command -v hardening-check >/dev/null || {
    echo "hardening-check: skipped, hardening-check is missing (Debian package devscripts, scripts/install-deps.sh)"
    exit "$SKIP"
}

status=0
cet=()
if ! readelf -n "$(gcc -print-file-name=crti.o)" 2>/dev/null | grep -q "x86 feature: IBT, SHSTK"; then
    echo "hardening-check: this system's crti.o has no CET mark, so no binary linked here gets one"
    cet=(--nocfprotection)
fi
# Any check that reports "no" fails; "unknown" is what a binary without a matching function gets.
hardening-check "${cet[@]}" "$2" "$3" || status=1
hardening-check "${cet[@]}" --nofortify "$1" "$4" || status=1

# Every compile command carries the flags, the fortification in optimised builds.
python3 - "$COMMANDS" <<'EOF_PY' || status=1
import json, sys
required = ["-fstack-protector-strong", "-fstack-clash-protection", "-fcf-protection", "-Werror=format-security"]
missing = 0
for entry in json.load(open(sys.argv[1])):
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    wanted = required + ([] if " -O0" in command or " -O" not in command else ["-D_FORTIFY_SOURCE=2"])
    lacking = [flag for flag in wanted if flag not in command.split()]
    if lacking:
        missing += 1
        if missing <= 5:
            print(f"hardening-check: {entry['file']} is compiled without {' '.join(lacking)}", file=sys.stderr)
sys.exit(1 if missing else 0)
EOF_PY

# The functions a file puts into its dynamic symbol table for others to call.
exported() {
    nm -D --defined-only "$1" | awk '$2 ~ /^[Ti]$/ { print $3 }' | sort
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
