#!/bin/sh
# The start-up and entering the home screen in a real window, every frame timed
# (bench/platform/home_enter_window_measure.cpp):
#   bench/platform/home_enter_measure.sh <home_enter_window_measure binary> [rounds=3] [display=:24]
# Uses the display when one answers there; otherwise starts Xvfb on it and stops it at the end.
set -eu
program=$1; rounds=${2:-3}; display=${3:-:24}
repo=$(cd "$(dirname "$0")/../.." && pwd)
. "$repo/bench/display.sh"
trap stop_display EXIT
use_display "$display"
"$program" "$rounds"
