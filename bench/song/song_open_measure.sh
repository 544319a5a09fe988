#!/bin/sh
# A big song opening in a real window, every frame timed (bench/song/song_open_window_measure.cpp):
#   bench/song/song_open_measure.sh <song_open_window_measure binary> [tiles=20000] [rounds=2] [display=:22]
#       [first=big|shipped]
# Uses the display when one answers there; otherwise starts Xvfb on it and stops it at the end.
set -eu
program=$1; tiles=${2:-20000}; rounds=${3:-2}; display=${4:-:22}; first=${5:-big}
repo=$(cd "$(dirname "$0")/../.." && pwd)
. "$repo/bench/display.sh"
trap stop_display EXIT
use_display "$display"
"$program" "$tiles" "$rounds" "$first"
