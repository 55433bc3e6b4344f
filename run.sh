#!/usr/bin/env bash
# Builds the program in build/ and starts it from the repository root, where it finds its skin
# res/0.png. With no display it runs on a virtual one. When the build talks to the bundled demo
# site on loopback (the default addresses), the demo site is started first and stopped when the
# program ends.
set -euo pipefail
cd "$(dirname "$0")"

demo_address="http://127.0.0.1:8808"
demo_port=8808
program=build/app/varnelbt

tools/setup.sh
cmake -S . -B build
cmake --build build -j "$(nproc)" --target varnelbt

cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" build/CMakeCache.txt
}

port_answers() {
    (exec 3<>"/dev/tcp/127.0.0.1/$demo_port") 2>/dev/null
}

demo_pid=""
demo_log=""
stop_demo_site() {
    if [ -n "$demo_pid" ]; then
        kill "$demo_pid" 2>/dev/null || true
        wait "$demo_pid" 2>/dev/null || true
    fi
    if [ -n "$demo_log" ]; then
        rm -f "$demo_log"
    fi
}
trap stop_demo_site EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_demo_site() {
    if port_answers; then
        echo "run: port $demo_port already answers; using the server that is there"
        return
    fi
    demo_log=$(mktemp)
    python3 tools/demo-site/demo_site.py --port "$demo_port" >"$demo_log" 2>&1 &
    demo_pid=$!
    for _ in $(seq 100); do
        if grep -q "^demo site on " "$demo_log" || port_answers; then
            echo "run: demo site on $demo_address (stopped when the program ends)"
            return
        fi
        if ! kill -0 "$demo_pid" 2>/dev/null; then
            cat "$demo_log" >&2
            echo "run: the demo site did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "run: the demo site did not get ready within 10 s" >&2
    exit 1
}

if [ "$(cache_value SEARCH_SITE_ADDRESS)" = "$demo_address" ] ||
    [ "$(cache_value PLAYER_SITE_ADDRESS)" = "$demo_address" ]; then
    start_demo_site
fi

status=0
if [ -n "${DISPLAY:-}" ]; then
    "$program" || status=$?
else
    echo "run: no display (DISPLAY is empty); starting the program on a virtual display (xvfb-run -a)"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$program" || status=$?
fi
exit "$status"
