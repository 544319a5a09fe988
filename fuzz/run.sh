#!/bin/bash
# Runs the libFuzzer targets of a fuzz build, at most JOBS at once, each for SECONDS on a fresh copy of
# its seeds (the folder's own corpus plus packaged assets of the same kind), and writes one log per target
# into OUT. Crashes land in OUT/<target>/ as crash-* files.
#   fuzz/run.sh <fuzz build dir> <out dir> [seconds=600] [jobs=3] [target...]
set -eu
build=$(cd "$1" && pwd); out=$2; seconds=${3:-600}; jobs=${4:-3}
mkdir -p "$out"; out=$(cd "$out" && pwd)  # both absolute: each target runs in its own folder
shift 2; [ $# -gt 0 ] && shift; [ $# -gt 0 ] && shift
repo=$(cd "$(dirname "$0")/.." && pwd)
targets=${*:-"fuzz_midi_parser fuzz_tile_set_reader fuzz_data_csv fuzz_localization_csv fuzz_data_links fuzz_data_profile fuzz_data_records fuzz_json_record fuzz_consent_answer fuzz_achievement_tables fuzz_midi_analysis"}

seeds() {
    case $1 in
        fuzz_midi_parser) echo "$repo/fuzz/song/corpus/midi $repo/assets/songs/menu_piano.mid $repo/content/server/Tavik/Lyrastep/Songs" ;;
        fuzz_tile_set_reader) echo "$repo/fuzz/song/corpus/tiles $repo/assets/songs/twinkle.json $repo/assets/songs/lullaby.json" ;;
        fuzz_data_csv) echo "$repo/fuzz/data/corpus/csv $repo/assets/store.csv" ;;
        fuzz_localization_csv) echo "$repo/fuzz/ui/corpus $repo/assets/Localization.csv" ;;
        fuzz_data_links) echo "$repo/fuzz/data/corpus/links $repo/content/server/Tavik/Lyrastep/GameConfig.xml" ;;
        fuzz_data_profile) echo "$repo/fuzz/data/corpus/profile" ;;
        fuzz_data_records) echo "$repo/fuzz/data/corpus/records" ;;
        fuzz_json_record) echo "$repo/fuzz/engine/corpus $repo/assets/config.json $repo/assets/version.json" ;;
        fuzz_consent_answer) echo "$repo/fuzz/consent/corpus" ;;
        fuzz_achievement_tables) echo "$repo/fuzz/achievements/corpus" ;;
        fuzz_midi_analysis) echo "$repo/fuzz/songimport/corpus $repo/assets/songs/menu_piano.mid" ;;
    esac
}
dictionary() {
    case $1 in
        fuzz_consent_answer) echo "-dict=$repo/fuzz/consent/consent.dict" ;;
        fuzz_achievement_tables) echo "-dict=$repo/fuzz/achievements/achievement_tables.dict" ;;
    esac
}

run_one() {
    target=$1
    binary=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
    [ -n "$binary" ] || { echo "$target: not built" >&2; return 1; }
    work="$out/$target"; rm -rf "$work"; mkdir -p "$work/corpus"
    for seed in $(seeds "$target"); do
        if [ -d "$seed" ]; then cp -r "$seed"/. "$work/corpus/"; elif [ -f "$seed" ]; then cp "$seed" "$work/corpus/"; fi
    done
    # A crash ends that target's run; its input is kept as crash-* beside the log.
    (cd "$work" && "$binary" -max_total_time="$seconds" -print_final_stats=1  \
        -artifact_prefix="$work/" $(dictionary "$target") corpus > "$work/log.txt" 2>&1) || true
    echo "$target: $(grep -E '^#[0-9]+.*(DONE|pulse)' "$work/log.txt" | tail -n 1)"
}

mkdir -p "$out"
running=0
for target in $targets; do
    run_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait
