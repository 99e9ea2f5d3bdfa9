#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time on its seed corpus (every seed first).
# Usage: scripts/fuzz.sh [seconds per target]   (30 by default; the test command runs a few seconds only)
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${1:-30}"
BUILD_DIR="${QUENOR_FUZZ_BUILD_DIR:-build-fuzz}"
cmake -S fuzz -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel

shopt -s nullglob
for target in "$BUILD_DIR"/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue # skips the moc folders (fuzz_*_autogen)
    name="$(basename "$target")"
    corpus="$BUILD_DIR/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
    [ -x "$BUILD_DIR/seed_$name.sh" ] && "$BUILD_DIR/seed_$name.sh" "$corpus"
    echo "fuzz: $name for ${SECONDS_PER_TARGET}s"
    "$target" -max_total_time="$SECONDS_PER_TARGET" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 15
    if [ "${PIPESTATUS[0]}" -ne 0 ]; then
        echo "fuzz: $name found a failure" >&2
        exit 1
    fi
done
