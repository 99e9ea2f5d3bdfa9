#!/usr/bin/env bash
# Installs what is missing, builds a release of Quenor and makes the Debian package of it:
# build-release/quenor_<version>_<arch>.deb, installed with `apt-get install ./build-release/quenor_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR="${QUENOR_PACKAGE_BUILD_DIR:-build-release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENOR_BUILD_TESTS=OFF -DQUENOR_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel
(cd "$BUILD_DIR" && cpack -G DEB)
echo "package: $(ls "$BUILD_DIR"/quenor_*.deb)"
