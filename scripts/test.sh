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

# Short fuzzing runs of every parser that reads outside input.
bash scripts/fuzz.sh "${QUENOR_FUZZ_SECONDS:-30}"
