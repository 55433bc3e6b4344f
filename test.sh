#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the whole project in build/, all tests with CTest (under a virtual display when there is none);
#   2. the Qt-free libraries and their tests with AddressSanitizer and UndefinedBehaviorSanitizer
#      in build-sanitize/;
#   3. each fuzz target for a short, bounded time in build-fuzz/, when clang is available;
#   4. the Debian package with the README's command, tools/package.sh, in build-package/.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc)
fuzz_seconds=${VARNEL_FUZZ_SECONDS:-20}

tools/setup.sh

with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "$@"
    fi
}

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_WERROR=ON
cmake --build build -j "$jobs"

echo "== tests"
with_display ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build of the Qt-free libraries"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARNEL_WERROR=ON \
    -DVARNEL_QT_FREE_ONLY=ON -DVARNEL_BUILD_BENCH=OFF -DVARNEL_SANITIZE=address,undefined
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ -x tools/fuzz.sh ] && command -v clang++ >/dev/null 2>&1; then
    echo "== fuzzing, ${fuzz_seconds} s per target"
    tools/fuzz.sh "$fuzz_seconds"
fi

echo "== the Debian package"
tools/package.sh

echo "== all tests passed"
