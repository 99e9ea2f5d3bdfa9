#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo server on loopback and runs Quenor against it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR="${QUENOR_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja
cmake --build "$BUILD_DIR" --parallel
echo "run: the demo server and the application arrive with the next builds" >&2
exit 1
