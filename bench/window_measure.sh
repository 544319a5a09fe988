#!/bin/sh
# The game in a real window: CPU use (the process's own CPU time, so other work on the machine does not
# count) and resident memory while it sits still on a screen, one line per scene:
#   bench/window_measure.sh <orvane binary> [seconds=10] [display=:21]
# Scenes: the home screen sitting still, and a song in the listening mode; the home line also gives
# the moment the menus were entered (game time from the start). Needs an X server on the display;
# without one it starts Xvfb there and stops it at the end.
set -eu
game=$1; seconds=${2:-10}; display=${3:-:21}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
. "$repo/bench/display.sh"
cleanup() {
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT
use_display "$display"
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# measure NAME SETTLE_SECONDS ARGS...: starts the game, lets it settle, then samples it for `seconds`.
measure() {
    name=$1; settle=$2; shift 2
    data="$work/$name"
    mkdir -p "$data"
    # Past the first start: the home screen, not the welcome panel.
    echo '{"Language":"English","WelcomePanel":1}' > "$data/settings.json"
    "$game" --data-dir "$data" "$@" > "$work/$name.log" 2>&1 &
    pid=$!
    sleep "$settle"
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    resident=$(kb "$pid" VmRSS); peak=$(kb "$pid" VmHWM)
    gl=no
    grep -q -E 'libGL|libLLVM' "/proc/$pid/maps" && gl=yes
    kill "$pid"; wait "$pid" || true
    renderer=$(sed -n 's/.*Renderer: \([a-z0-9_]*\).*/\1/p' "$work/$name.log" | head -n 1)
    entered=$(sed -n 's/.*Start-up done after \([0-9.]*\) s.*/\1/p' "$work/$name.log" | head -n 1)
    awk -v name="$name" -v used="$((after - before))" -v ticks="$ticks" -v seconds="$seconds" \
        -v resident="$resident" -v peak="$peak" -v renderer="$renderer" -v gl="$gl" -v entered="${entered:-0}" 'BEGIN {
        printf "%s: cpu %.3f of a core over %d s, resident %.1f MB (peak %.1f MB), renderer %s, GL mapped %s, menus entered after %.3f s\n",
            name, used / ticks / seconds, seconds, resident / 1024, peak / 1024, renderer, gl, entered }'
}

measure home 4
measure listening 4 --play fur_elise --autoplay
