#!/bin/sh
# A big song opening in a real window, every frame timed (bench/song/song_open_window_measure.cpp):
#   bench/song/song_open_measure.sh <song_open_window_measure binary> [tiles=20000] [rounds=2] [display=:22]
#       [first=big|shipped]
# Uses the display when one answers there; otherwise starts Xvfb on it and stops it at the end.
set -eu
program=$1; tiles=${2:-20000}; rounds=${3:-2}; display=${4:-:22}; first=${5:-big}
repo=$(cd "$(dirname "$0")/../.." && pwd)
xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY="$display" ORVANE_SOURCE_DIR="$repo" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
unset SDL_VIDEODRIVER
if ! xdpyinfo >/dev/null 2>&1 && ! xset q >/dev/null 2>&1; then
    Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
fi
"$program" "$tiles" "$rounds" "$first"
