#!/bin/sh
# The home frame in a real window (the Window benchmarks of platform_startup_frame_bench), as JSON:
#   bench/platform/window_frame.sh <platform_startup_frame_bench binary> <json out> [cpus=0,1] [display=:23]
# Uses the display when one answers there; otherwise starts Xvfb on it (tall enough for a 1080 x 1920
# window) and stops it at the end.
set -eu
program=$1; json=$2; cpus=${3:-0,1}; display=${4:-:23}
repo=$(cd "$(dirname "$0")/../.." && pwd)
. "$repo/bench/display.sh"
trap stop_display EXIT
use_display "$display" 1200x2000x24
taskset -c "$cpus" "$program" --benchmark_filter=Window --benchmark_format=json --benchmark_out="$json" \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true > /dev/null
