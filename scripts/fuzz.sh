#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan) and fuzzes every one of them at once, each starting
# from its corpus in the repository, fuzz/corpus/<target>/. Afterwards the inputs that reach new code are merged
# back and each corpus is minimised again (libFuzzer's -merge), so the next run starts where this one ended;
# commit the changed corpora. The inputs of faults once found stay in fuzz/regressions/<target>/, which no merge
# touches; they are replayed and fuzzed from like the corpus.
#
#   scripts/fuzz.sh SECONDS     fuzz each target that long
#   scripts/fuzz.sh --replay    run every input of the corpora once (the test command does this)
#
# QUENOR_FUZZ_JOBS limits how many targets run at the same time (all by default), QUENOR_FUZZ_BUILD_DIR names
# the build folder (build-fuzz). A crash leaves its input in <build folder>/artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

MODE="${1:-}"
if [ "$MODE" != "--replay" ] && ! [[ "$MODE" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS | --replay" >&2
    exit 2
fi
BUILD_DIR="${QUENOR_FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${QUENOR_FUZZ_JOBS:-$(nproc)}"
cmake -S fuzz -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS" >/dev/null

shopt -s nullglob
targets=()
for target in "$BUILD_DIR"/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] && targets+=("$target") # skips the moc folders (fuzz_*_autogen)
done
[ "${#targets[@]}" -gt 0 ] || { echo "fuzz: no fuzz targets built in $BUILD_DIR" >&2; exit 1; }
mkdir -p "$BUILD_DIR/logs" "$BUILD_DIR/artifacts"
# An input that takes a minute is a fault; a few seconds are not on a machine that builds beside the fuzzers
# (a 600 by 600 table of empty cells sorted by each column takes over a second under the sanitizers).
OPTIONS=(-max_len=65536 -timeout=60 -rss_limit_mb=2048 -artifact_prefix="$(realpath "$BUILD_DIR")/artifacts/")

# Every input of the target's corpus, once.
replay() {
    local target="$1" name corpus
    name="$(basename "$target")"
    corpus="fuzz/corpus/$name"
    local inputs=("$corpus"/* "fuzz/regressions/$name"/*)
    [ "${#inputs[@]}" -gt 0 ] || { echo "fuzz: $name has no corpus in $corpus" >&2; return 1; }
    if "$target" "${OPTIONS[@]}" "${inputs[@]}" >"$BUILD_DIR/logs/$name.log" 2>&1; then
        echo "fuzz: $name replayed ${#inputs[@]} inputs"
    else
        tail -n 30 "$BUILD_DIR/logs/$name.log" >&2
        echo "fuzz: $name failed on an input of $corpus" >&2
        return 1
    fi
}

# Fuzzes from the corpus (and the generated seeds) into a working corpus, then merges what is new back into the
# repository's corpus, minimised.
fuzz() {
    local target="$1" name corpus work merged seeds
    name="$(basename "$target")"
    corpus="fuzz/corpus/$name"
    work="$BUILD_DIR/corpus/$name"
    merged="$BUILD_DIR/merged/$name"
    # The generated seeds (some are real streams that must not go into the sources) are read, never merged.
    seeds="$BUILD_DIR/seeds/$name"
    rm -rf "$seeds"
    mkdir -p "$corpus" "$work" "$seeds"
    [ -x "$BUILD_DIR/seed_$name.sh" ] && "$BUILD_DIR/seed_$name.sh" "$seeds" >/dev/null
    local regressions=()
    [ -d "fuzz/regressions/$name" ] && regressions=("fuzz/regressions/$name")
    # New inputs go into the first folder only.
    if ! "$target" "${OPTIONS[@]}" -max_total_time="$MODE" -print_final_stats=1 \
        "$work" "$corpus" "$seeds" "${regressions[@]}" >"$BUILD_DIR/logs/$name.log" 2>&1; then
        tail -n 30 "$BUILD_DIR/logs/$name.log" >&2
        echo "fuzz: $name found a failure, its input is in $BUILD_DIR/artifacts/" >&2
        return 1
    fi
    rm -rf "$merged"
    mkdir -p "$merged"
    "$target" "${OPTIONS[@]}" -merge=1 "$merged" "$corpus" "$work" >"$BUILD_DIR/logs/$name.merge.log" 2>&1 ||
        { tail -n 30 "$BUILD_DIR/logs/$name.merge.log" >&2; echo "fuzz: merging $name failed" >&2; return 1; }
    local files=("$merged"/*)
    [ "${#files[@]}" -gt 0 ] || { echo "fuzz: merging $name left no inputs" >&2; return 1; }
    rm -f "$corpus"/*
    cp "${files[@]}" "$corpus"/
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD_DIR/logs/$name.log" | tail -n 1)
    echo "fuzz: $name ran ${runs:-?} inputs in ${MODE}s, no failure; its corpus now holds ${#files[@]} inputs"
}

work=fuzz
[ "$MODE" = "--replay" ] && work=replay
rm -f "$BUILD_DIR"/logs/*.status
for target in "${targets[@]}"; do
    # At most JOBS targets at once: wait for one to end before the next starts.
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
        wait -n || true
    done
    name="$(basename "$target")"
    (
        status=0
        "$work" "$target" || status=$?
        echo "$status" >"$BUILD_DIR/logs/$name.status"
    ) &
done
wait
status=0
for target in "${targets[@]}"; do
    [ "$(cat "$BUILD_DIR/logs/$(basename "$target").status" 2>/dev/null)" = 0 ] || status=1
done
exit "$status"
