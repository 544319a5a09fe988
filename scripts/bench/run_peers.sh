#!/bin/sh
# Compares our MIDI note extraction with the npm package midi-file on the same files.
#   scripts/bench/run_peers.sh [BUILD_DIR] [REPEATS]
# BUILD_DIR holds a build with benchmarks (default: build). The sample files are synthetic songs of
# several sizes and, when the songbook tool is built, the songs of content/songs; they are written to
# a temporary folder. midi-file is installed into scripts/bench/node_modules (git-ignored) once.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-build}
repeats=${2:-200}
bench="$build/bench/song/midi_parse_bench"
[ -x "$bench" ] || { echo "run_peers: $bench is missing; build the target midi_parse_bench first" >&2; exit 1; }
command -v node >/dev/null && command -v npm >/dev/null || { echo "run_peers: node and npm are needed" >&2; exit 1; }

if [ ! -d "$here/node_modules/midi-file" ]; then
  npm install --prefix "$here" --no-save --no-package-lock --no-audit --no-fund midi-file >/dev/null
fi

samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
"$bench" --write-samples "$samples" >/dev/null
songbook="$build/tools/songbook/orvane-songbook"
if [ -x "$songbook" ]; then
  for song in "$repo"/content/songs/*.song; do
    [ -e "$song" ] || continue
    "$songbook" "$song" -o "$samples/$(basename "$song" .song).mid" >/dev/null 2>&1 || true
  done
fi

results="$samples/results.jsonl"
"$bench" "$repeats" "$samples"/*.mid | tee "$results"
(cd "$here" && node midi_file_peer.js "$repeats" "$samples"/*.mid) | tee -a "$results"
node "$here/midi_file_peer.js" --compare < "$results"
