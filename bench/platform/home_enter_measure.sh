#!/bin/sh
# The start-up and entering the home screen in a real window, every frame timed
# (bench/platform/home_enter_window_measure.cpp):
#   bench/platform/home_enter_measure.sh <home_enter_window_measure binary> [rounds=3] [display=:24]
# Uses the display when one answers there; otherwise starts Xvfb on it and stops it at the end.
set -eu
program=$1; rounds=${2:-3}; display=${3:-:24}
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
"$program" "$rounds"
