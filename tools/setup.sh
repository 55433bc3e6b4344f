#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: installs only what is missing, and updates the package lists only then.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-private-dev qt6-webengine-dev
    libcurl4-openssl-dev libcurl4-doc libssl-dev libpcre2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool xclip x11-utils imagemagick libx11-dev
    qt6-wayland sway grim wl-clipboard libwayland-dev libxkbcommon-dev
    clang libclang-rt-14-dev
    fonts-noto-cjk
    python3 openssl python3-libtorrent libglib2.0-dev
    dpkg-dev file desktop-file-utils appstream lintian librsvg2-bin
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then
        missing+=("$package")
    fi
done
# The demo site's tests run its player page's script in Node.js. A node installed some other way
# serves as well, so only a machine without any node gets Debian's.
if ! command -v node >/dev/null 2>&1; then
    missing+=(nodejs)
fi

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    run_as_root=()
elif command -v sudo >/dev/null 2>&1; then
    run_as_root=(sudo)
else
    echo "setup: these packages are missing and neither root nor sudo is available:" >&2
    echo "    apt-get update && apt-get install -y ${missing[*]}" >&2
    echo "setup: run that command as root, then run this script again." >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# Another installer may hold the package locks for a while; wait for it rather than fail.
lock_wait=(-o DPkg::Lock::Timeout=600)
"${run_as_root[@]}" apt-get "${lock_wait[@]}" update
"${run_as_root[@]}" apt-get "${lock_wait[@]}" install -y --no-install-recommends "${missing[@]}"
