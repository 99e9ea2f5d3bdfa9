#!/usr/bin/env bash
# The Debian package on this machine: builds it from a configured and built build folder, checks it with lintian,
# installs it with apt, checks its files, lets the installed engine load the installed crypt plugin module,
# starts the installed program offscreen to its first window, removes the package and checks that nothing of it
# is left.
#
#   package-test.sh [build folder]
#
# Installing needs root (or password-less sudo). Exit code 77 means skipped: no root, another package test or
# package manager holds the lock, or a quenor package is installed already (which this test never touches).
# Whatever happens, a package this test installed is removed again.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="$(realpath "${1:-build}")"
SKIP=77

skip() {
    echo "package-test: skipped, $*"
    exit "$SKIP"
}
fail() {
    echo "package-test: $*" >&2
    exit 1
}

SUDO=()
if [ "$(id -u)" != 0 ]; then
    sudo -n true 2>/dev/null || skip "installing a package needs root or sudo"
    SUDO=(sudo -n)
fi
command -v apt-get >/dev/null && command -v dpkg >/dev/null || skip "no apt-get or dpkg on this machine"
[ -f "$BUILD_DIR/CPackConfig.cmake" ] || fail "$BUILD_DIR is no configured build folder"

# One package test per machine at a time, whichever build folder it comes from.
exec 9>/tmp/quenor-package-test.lock
flock -n 9 || skip "another package test is running"
# A run killed from outside (a timeout) cannot remove its package; the next run does, knowing it by the marker.
MARKER=/tmp/quenor-package-test.installed
if [ -f "$MARKER" ] && dpkg-query -W -f='${Status}' quenor 2>/dev/null | grep -q "installed"; then
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=60 quenor >/dev/null 2>&1 ||
        skip "the package left by an earlier run could not be removed"
fi
rm -f "$MARKER"
if dpkg-query -W -f='${Status}' quenor 2>/dev/null | grep -q "installed"; then
    skip "a quenor package is installed on this machine already"
fi

START=$(date +%s)
WORK=$(mktemp -d)
INSTALLED=0
APP_PID=""
cleanup() {
    if [ -n "$APP_PID" ]; then
        kill -KILL "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
    fi
    if [ "$INSTALLED" = 1 ]; then
        if "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=120 quenor \
            >/dev/null 2>&1; then
            rm -f "$MARKER"
        else
            echo "package-test: removing the package failed, run: apt-get purge quenor" >&2
        fi
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The package, made in a folder of its own so that nothing collides with the build folder's other users.
cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$WORK/deb" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack failed"; }
DEB=$(ls "$WORK"/deb/quenor_*.deb)
echo "package-test: built $(basename "$DEB"), $(du -k "$DEB" | cut -f1) KiB"

# Debian's package checker first: no error and no warning (scripts/install-deps.sh installs it).
command -v lintian >/dev/null || fail "lintian is missing, scripts/install-deps.sh installs it"
bash tests/packaging/package_lintian.sh "$DEB" || fail "lintian finds errors or warnings in the package"

# Everything the package needs is there already (scripts/install-deps.sh), so apt adds nothing else.
if ! "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=60 "$DEB" >"$WORK/install.log" 2>&1; then
    grep -qi "lock" "$WORK/install.log" && skip "the package manager is busy"
    cat "$WORK/install.log"
    fail "installing the package failed"
fi
INSTALLED=1
: >"$MARKER"
dpkg-query -L quenor >"$WORK/files"

for f in /usr/bin/quenor /usr/bin/quenor-cli /usr/bin/quenor-demo-server \
    /usr/lib/quenor/plugins/libTavFBCrypt.so /usr/lib/quenor/plugins.conf \
    /usr/share/applications/org.quenor.Quenor.desktop /usr/share/metainfo/org.quenor.Quenor.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/org.quenor.Quenor.svg \
    /usr/share/man/man1/quenor.1.gz /usr/share/man/man1/quenor-cli.1.gz /usr/share/man/man1/quenor-demo-server.1.gz; do
    grep -qx "$f" "$WORK/files" && [ -e "$f" ] || fail "$f is not installed by the package"
done
for size in 16 32 48 64 128 256; do
    png=/usr/share/icons/hicolor/${size}x${size}/apps/org.quenor.Quenor.png
    [ -f "$png" ] || fail "$png is not installed by the package"
    file "$png" | grep -q "$size x $size" || fail "$png is not $size px wide and high"
done
depends=$(dpkg-query -W -f='${Depends}' quenor)
for p in libfbclient2 firebird3.0-server-core qt6-qpa-plugins libqt6svg6 libqt6widgets6 libpoppler-qt6 libqpdf libcurl \
    libssl3; do
    grep -q "$p" <<<"$depends" || fail "the package does not depend on $p: $depends"
done
# The tools answer from where they are installed.
/usr/bin/quenor --version | grep -q "^Quenor " || fail "quenor --version does not answer"
/usr/bin/quenor-demo-server --help >/dev/null 2>&1 || fail "quenor-demo-server --help fails"
/usr/bin/quenor-cli --help >/dev/null 2>&1 || fail "quenor-cli --help fails"

# The installed engine loads the installed crypt plugin module through an engine configuration that includes
# the package's plugins.conf, encrypts a new database with it and reads it back (the host of the plugin's own
# tests supplies the key byte).
HOST="$BUILD_DIR/tests/plugin/crypt_plugin_host"
if [ -x "$HOST" ]; then
    mkdir -p "$WORK/engine/conf" "$WORK/engine/lock"
    chmod 700 "$WORK/engine/lock"
    : >"$WORK/engine/conf/firebird.conf"
    echo "include /usr/lib/quenor/plugins.conf" >"$WORK/engine/conf/plugins.conf"
    ln -s /usr/lib/x86_64-linux-gnu/firebird/3.0/intl "$WORK/engine/conf/intl"
    ln -s /usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.msg "$WORK/engine/conf/firebird.msg"
    engine() {
        FIREBIRD="$WORK/engine/conf" FIREBIRD_LOCK="$WORK/engine/lock" "$HOST" "$@" 2>&1
    }
    created=$(engine create "$WORK/engine/plugin.fdb" 0x5A) || fail "the installed plugin module: $created"
    grep -qx "STATE encrypted" <<<"$created" || fail "the installed plugin module did not encrypt: $created"
    opened=$(engine open "$WORK/engine/plugin.fdb" 0x5A) || fail "the installed plugin module: $opened"
    grep -qx "ROW Quenor-XOR-Marke-0123456789" <<<"$opened" || fail "the encrypted database reads: $opened"
    ! grep -q "Quenor-XOR-Marke" "$WORK/engine/plugin.fdb" || fail "the database file holds its text in the clear"
    echo "package-test: the installed engine encrypted a database with the installed plugin module"
fi

# The installed program in a fresh home, offscreen, until it shows its first window: on a new data folder the
# window that asks for the app password, after the engine has created the encrypted meta database.
mkdir -p "$WORK/home" "$WORK/shots" "$WORK/runtime"
chmod 700 "$WORK/runtime"
HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config" \
    XDG_CACHE_HOME="$WORK/home/cache" XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen \
    QUENOR_SCREENSHOT_DIR="$WORK/shots" /usr/bin/quenor >"$WORK/app.log" 2>&1 &
APP_PID=$!
for _ in $(seq 600); do
    [ -f "$WORK/shots/password-create-Default.png" ] && break
    kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log"; fail "the installed quenor ended early"; }
    sleep 0.1
done
[ -f "$WORK/shots/password-create-Default.png" ] || { cat "$WORK/app.log"; fail "the installed quenor showed no window"; }
[ -f "$WORK/home/data/Tav/Quenor/quenormeta.fdb" ] || fail "the installed quenor created no meta database"
kill "$APP_PID"
for _ in $(seq 200); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "the installed quenor did not end within 20 s of SIGTERM"
wait "$APP_PID" || fail "the installed quenor did not end cleanly on SIGTERM"
APP_PID=""
echo "package-test: the installed quenor showed its first window"

# Once more on Qt's VNC platform, which takes keys from outside: the user's first steps, typed. The password
# window creates the encrypted data database, the login window opens the main window.
wait_for() {
    for _ in $(seq 600); do
        [ -e "$1" ] && return 0
        kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log"; fail "the installed quenor ended early"; }
        sleep 0.1
    done
    cat "$WORK/app.log"
    fail "the installed quenor did not reach $(basename "$1")"
}
type_keys() {
    python3 - "$VNC_PORT" "$@" <<'EOF_PY'
import socket, struct, sys, time
# A minimal RFB 3.3 client that only presses keys: text as it is, and the named keys below.
named = {"Return": 0xFF0D, "Tab": 0xFF09}
connection = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=20)
def receive(count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            sys.exit("the VNC server closed the connection")
        data += chunk
    return data
receive(12)
connection.sendall(b"RFB 003.003\n")
if struct.unpack("!I", receive(4))[0] != 1:
    sys.exit("the VNC server asks for authentication")
connection.sendall(b"\x01")
init = receive(24)
receive(struct.unpack("!I", init[20:24])[0])
for word in sys.argv[2:]:
    for symbol in [named[word]] if word in named else [ord(c) for c in word]:
        for down in (1, 0):
            connection.sendall(struct.pack("!BBxxI", 4, down, symbol))
        time.sleep(0.02)
connection.close()
EOF_PY
}
if command -v python3 >/dev/null; then
    VNC_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    PASSWORD='Kx7#qWm2!vLp9'
    mkdir -p "$WORK/shots2"
    HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config" \
        XDG_CACHE_HOME="$WORK/home/cache" XDG_RUNTIME_DIR="$WORK/runtime" \
        QT_QPA_PLATFORM="vnc:size=1024x768:port=$VNC_PORT" QUENOR_SCREENSHOT_DIR="$WORK/shots2" \
        /usr/bin/quenor >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_for "$WORK/shots2/password-create-Default.png"
    type_keys "$PASSWORD" Return "$PASSWORD" Return || fail "typing into the password window failed"
    wait_for "$WORK/shots2/login-Default.png"
    type_keys "$PASSWORD" Return || fail "typing into the login window failed"
    wait_for "$WORK/shots2/frmMain-Default.png"
    DATA_DB="$WORK/home/data/Tav/Quenor/quenor.fdb"
    [ -f "$DATA_DB" ] || fail "the installed quenor created no data database"
    # Every page but the header is encrypted: not even the engine's own table names are readable.
    grep -q 'RDB\$RELATIONS' "$WORK/home/data/Tav/Quenor/quenormeta.fdb" || fail "the meta database looks unusual"
    ! grep -q 'RDB\$RELATIONS' "$DATA_DB" || fail "the data database is not encrypted"
    # After a login the program still ends on SIGTERM, within moments: before its exit watchdog (5 s) would
    # end it, so the databases really closed.
    kill "$APP_PID"
    for _ in $(seq 40); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$APP_PID" 2>/dev/null && fail "after a login the installed quenor did not end within 4 s of SIGTERM"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
    echo "package-test: the installed quenor took a new app password, created its encrypted database and logged in"
else
    echo "package-test: no python3, the typed first steps are left out"
fi

"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=120 quenor \
    >"$WORK/purge.log" 2>&1 || { cat "$WORK/purge.log"; fail "removing the package failed"; }
INSTALLED=0
rm -f "$MARKER"
! dpkg-query -W -f='${Status}' quenor 2>/dev/null | grep -q "installed" || fail "quenor is still installed"
while read -r f; do
    # Folders the package shares with others stay; every file and every folder of its own goes.
    if [ -e "$f" ] && ! [ -d "$f" ]; then fail "$f is left after removing the package"; fi
done <"$WORK/files"
for d in /usr/lib/quenor /usr/share/doc/quenor; do
    [ ! -e "$d" ] || fail "$d is left after removing the package"
done
echo "package-test: installed, started and removed cleanly in $(($(date +%s) - START)) s"
