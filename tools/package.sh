#!/usr/bin/env bash
# Builds the Debian package varnelbt_<version>_<arch>.deb in build-package/ (or the folder in
# VARNEL_PACKAGE_BUILD_DIR) and prints its path. Arguments are handed to CMake's configure step,
# so a packager sets the site addresses here:
#   tools/package.sh -DSEARCH_SITE_ADDRESS=https://search.example -DPLAYER_SITE_ADDRESS=...
# Each run configures afresh (cmake --fresh), so the package holds exactly the settings given;
# the object files stay, so a second run only builds what changed. Debian's build flags
# (dpkg-buildflags, with all hardening on) are used as a Debian package build would.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VARNEL_PACKAGE_BUILD_DIR:-build-package}

tools/setup.sh

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
compile_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
link_flags=$(dpkg-buildflags --get LDFLAGS)

cmake --fresh -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$compile_flags" "-DCMAKE_CXX_FLAGS=$compile_flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$link_flags" "-DCMAKE_MODULE_LINKER_FLAGS=$link_flags" \
    "$@"
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/varnelbt_*.deb
cmake --build "$build" --target package

ls "$build"/varnelbt_*.deb
