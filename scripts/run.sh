#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo server on loopback and runs Quenor against it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR="${QUENOR_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja
cmake --build "$BUILD_DIR" --parallel

# The demo server on loopback under Quenor's default connection settings (http://127.0.0.1, port 55001).
# Besides demo/demo it admits the empty user name with the empty password, which a new data folder holds,
# so the client reaches the sample data without a visit to the settings dialog.
DEMO_PORT=55001
DEMO_LOG="$(mktemp -d)"
# A colleague's new workflow reaches the inbox every QUENOR_DEMO_NEW_INBOX_EVERY seconds (default 120), so that
# Quenor's look into the inbox has something to report on the desktop.
"$BUILD_DIR/tools/demo-server/quenor-demo-server" --port "$DEMO_PORT" --user : \
    --new-inbox-every "${QUENOR_DEMO_NEW_INBOX_EVERY:-120}" >"$DEMO_LOG/stdout" 2>"$DEMO_LOG/stderr" &
DEMO_PID=$!
trap 'kill "$DEMO_PID" 2>/dev/null; wait "$DEMO_PID" 2>/dev/null; rm -rf "$DEMO_LOG"' EXIT
trap 'exit 0' INT TERM
for _ in $(seq 100); do
    grep -q "listening" "$DEMO_LOG/stdout" 2>/dev/null && break
    kill -0 "$DEMO_PID" 2>/dev/null || { cat "$DEMO_LOG/stderr" >&2; echo "run: the demo server did not start" >&2; exit 1; }
    sleep 0.1
done
cat "$DEMO_LOG/stdout"

# The client; the demo server stops when it ends.
echo "run: starting Quenor (data in ${XDG_DATA_HOME:-$HOME/.local/share}/Tav/Quenor)"
"$BUILD_DIR/src/quenor" "$@"
