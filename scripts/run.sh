#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo server on loopback and runs Quenor against it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR="${QUENOR_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja
cmake --build "$BUILD_DIR" --parallel

# The demo server on loopback; it stops with this script (Ctrl+C).
DEMO_PORT="${QUENOR_DEMO_PORT:-55001}"
DEMO_LOG="$(mktemp -d)"
"$BUILD_DIR/tools/demo-server/quenor-demo-server" --port "$DEMO_PORT" >"$DEMO_LOG/stdout" &
DEMO_PID=$!
trap 'kill "$DEMO_PID" 2>/dev/null; wait "$DEMO_PID" 2>/dev/null; rm -rf "$DEMO_LOG"' EXIT
trap 'exit 0' INT TERM
for _ in $(seq 100); do
    grep -q "listening" "$DEMO_LOG/stdout" 2>/dev/null && break
    kill -0 "$DEMO_PID" 2>/dev/null || { echo "run: the demo server did not start" >&2; exit 1; }
    sleep 0.1
done
cat "$DEMO_LOG/stdout"

# Shows that it answers: log in as demo/demo and fetch the workflow inbox (command 6).
echo "run: quenor-cli request 6 (workflow inbox) as demo:"
QUENOR_PASSWORD=demo "$BUILD_DIR/tools/cli/quenor-cli" request --server http://127.0.0.1 --port "$DEMO_PORT" \
    --user demo 6
echo "run: the demo server keeps running on http://127.0.0.1:$DEMO_PORT (user demo, password demo); Ctrl+C stops it."
wait "$DEMO_PID"
