#!/bin/sh
# Runs every benchmark of a build pinned to two cores, keeps each one's output in OUT and writes the
# performance page from them (every figure as a ratio against its budget):
#   bench/run.sh <build dir> <out dir> [cpus=0,1] [page=docs/performance.md]
# Google Benchmark programs write JSON (<name>.json); the measuring programs write text (<name>.txt).
# The measures in a real window use the display named by BENCH_DISPLAY when it is set (Xvfb started
# there when none answers), otherwise each its own (:21, :22, :23, :24).
set -eu
build=$1; out=$2; cpus=${3:-0,1}
repo=$(cd "$(dirname "$0")/.." && pwd)
page=${4:-$repo/docs/performance.md}
mkdir -p "$out"
pin() { taskset -c "$cpus" "$@"; }
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ORVANE_SOURCE_DIR="$repo"
uptime > "$out/load.txt"
{
    echo "bench/run.sh $build $out $cpus, started $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)"
    echo "build type $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null), $(c++ --version | head -n 1)"
    echo "$(nproc) cores ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)); benchmarks pinned to cores $cpus"
    echo "Google Benchmark programs: 3 repetitions each, the median shown"
} > "$out/run.txt"

for program in engine/engine_bench data/message_bus_bench gameplay/gameplay_bench song/orvane_song_bench songimport/orvane_songimport_bench \
               platform/platform_startup_frame_bench stage/stage_play_frame_bench menus/menus_song_list_scroll_bench menus/menus_lucky_spin_bench \
               audio/audio_bench; do
    name=$(basename "$program")
    # Offscreen here; the benchmarks in a real window run below, with a display.
    pin "$build/bench/$program" --benchmark_filter=-Window --benchmark_format=json --benchmark_out="$out/$name.json" \
        --benchmark_repetitions=3 --benchmark_report_aggregates_only=true > /dev/null
done

# MIDI note extraction: the game's songs and the content server's, and synthetic songs up to 200,000 notes.
"$build/bench/song/midi_parse_bench" --write-samples "$out"
pin "$build/bench/song/midi_parse_bench" 50 "$repo"/content/server/Tavik/Lyrastep/Songs/*.mid \
    "$repo/assets/songs/menu_piano.mid" "$out"/synthetic_*.mid > "$out/midi_parse_bench.txt"

# The note audio's own measurements.
pin "$build/bench/audio/audio_measure" latency --buffer 256 --trials 2000 > "$out/audio_latency.txt"
pin "$build/bench/audio/audio_measure" render --notes 32 --buffer 256 > "$out/audio_render.txt"
pin "$build/bench/audio/audio_measure" load --dynamic on > "$out/audio_load.txt"
pin "$build/bench/audio/audio_measure" startup > "$out/audio_startup.txt"
# From the key press to its sound through the whole game (the "game:" line), 128-frame buffers.
pin "$build/bench/audio/audio_measure" tap --buffer 128 --trials 200 --game-only yes > "$out/audio_tap.txt"

# The home frame drawn in a real window, the picture shown each frame (Xvfb on :23 when no display
# answers there).
"$repo/bench/platform/window_frame.sh" "$build/bench/platform/platform_startup_frame_bench" \
    "$out/platform_window_frame_bench.json" "$cpus" ${BENCH_DISPLAY:-:23}
# The game in a real window (Xvfb when no display is set): CPU and memory sitting still.
SDL_VIDEODRIVER= "$repo/bench/window_measure.sh" "$build/app/orvane" 10 ${BENCH_DISPLAY:-:21} > "$out/window.txt"
# A 20,000-tile song opening in a real window: every frame from the choice until the run waits on its
# start tile (Xvfb on :22 when no display answers there).
"$repo/bench/song/song_open_measure.sh" "$build/bench/song/song_open_window_measure" 20000 2 ${BENCH_DISPLAY:-:22} \
    > "$out/song_open.txt"
# The start-up and entering the home screen in a real window, every frame timed (Xvfb on :24 when no
# display answers there).
"$repo/bench/platform/home_enter_measure.sh" "$build/bench/platform/home_enter_window_measure" 3 ${BENCH_DISPLAY:-:24} \
    > "$out/home_enter.txt"
uptime >> "$out/load.txt"

"$build/bench/report/bench_report" "$out" "$page"
echo "Wrote $page"
