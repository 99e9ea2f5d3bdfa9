#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and fuzzing Quenor needs.
# Safe to run again; works as root or as a user with sudo.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git ca-certificates clang clang-format
    libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev
    libcurl4-openssl-dev libssl-dev openssl
    firebird3.0-server-core libfbclient2 firebird-dev
    libpoppler-qt6-dev libqpdf-dev qpdf
    libcpp-httplib-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    cups-client xdg-utils
    qt6-translations-l10n dbus-daemon dbus-session-bus-common
    xvfb qt6-qpa-plugins libxcb1-dev
    weston qt6-wayland
    khard
    cups printer-driver-cups-pdf
    dpkg-dev file librsvg2-bin desktop-file-utils appstream optipng python3
    lintian devscripts
)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    SUDO=(sudo -E)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
