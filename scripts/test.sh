#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (offscreen, in parallel).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR="${QUENOR_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DQUENOR_WERROR=ON
cmake --build "$BUILD_DIR" --parallel
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300

# With QUENOR_ASAN=1 the whole suite runs once more under AddressSanitizer and UBSan.
if [ "${QUENOR_ASAN:-0}" = "1" ]; then
    cmake -S . -B "$BUILD_DIR-asan" -G Ninja -DENABLE_ASAN=ON -DQUENOR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    cmake --build "$BUILD_DIR-asan" --parallel
    # Leaks are not checked here yet: an allocation inside libcrypto that the transport tests leave is not traced,
    # and the checker's thread stopper crashed at the end of some processes that ran the database engine (the
    # crypt plugin's host turns the checker off for itself).
    # ASAN_OPTIONS=detect_leaks=1 checks them by hand.
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$BUILD_DIR-asan" --output-on-failure --parallel "$(nproc)" --timeout 600
fi

# Every input of the fuzz corpora once, under ASan and UBSan. Fuzzing for new inputs: scripts/fuzz.sh SECONDS,
# or QUENOR_FUZZ_SECONDS here (which merges what it finds into fuzz/corpus/).
bash scripts/fuzz.sh --replay
if [ "${QUENOR_FUZZ_SECONDS:-0}" -gt 0 ]; then
    bash scripts/fuzz.sh "$QUENOR_FUZZ_SECONDS"
fi
