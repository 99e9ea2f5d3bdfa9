#!/bin/bash
# quenor-cli under an address-space limit: a file too large for memory ends with a message, not an abort.
set -u
cli="$1"
if ldd "$cli" | grep -q libasan; then
    echo "the sanitizer's shadow memory does not fit under an address-space limit"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
truncate -s 3G "$dir/huge.stream"
output=$( (ulimit -v 1000000 && exec "$cli" dump "$dir/huge.stream") 2>&1)
rc=$?
if [ "$rc" -ne 1 ] || [ "$output" != "quenor-cli: Nicht genug Speicher" ]; then
    echo "expected exit code 1 and the message, got $rc: $output"
    exit 1
fi
