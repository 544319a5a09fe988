#!/usr/bin/env bash
# Rebuilds the packaged songs from their sources.
#
#   scripts/build_songs.sh [--build DIR] [--out DIR] [--songs DIR]
#
# Every content/songs/<id>.song is compiled to MIDI with orvane-songbook. A song played as tiles then
# goes through orvane-import to the tile set OUT/songs/<id>.json, which orvane-songbook checks against
# its source; a chord sequence ("tiles: no", the menu piano's song) is packaged as OUT/songs/<id>.mid.
# The catalogue OUT/store.csv is written from content/songs/manifest.txt and the song headers.
#
# OUT defaults to the repository's assets/ (stale songs there are removed); the build folder that
# holds the tools defaults to build/dev, the sources to content/songs. ORVANE_SONGBOOK and
# ORVANE_IMPORT name the tools directly when set.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/dev"
out="$root/assets"
sources="$root/content/songs"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --out) out="$2"; shift 2 ;;
        --songs) sources="$2"; shift 2 ;;
        *) echo "usage: scripts/build_songs.sh [--build DIR] [--out DIR] [--songs DIR]" >&2; exit 2 ;;
    esac
done
songbook="${ORVANE_SONGBOOK:-$build/tools/songbook/orvane-songbook}"
import="${ORVANE_IMPORT:-$build/tools/import/orvane-import}"
for tool in "$songbook" "$import"; do
    if [[ ! -x "$tool" ]]; then
        echo "build_songs: $tool is missing; build it with: cmake --build $build --target orvane-songbook orvane-import" >&2
        exit 1
    fi
done

manifest="$sources/manifest.txt"
[[ -f "$manifest" ]] || { echo "build_songs: $manifest is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/songs"

fail() { echo "build_songs: $*" >&2; exit 1; }

# One cell of the catalogue: quoted when it holds a comma, a quote or a line break.
cell() {
    local value="$1"
    if [[ "$value" == *[,\"$'\n']* ]]; then
        value="\"${value//\"/\"\"}\""
    fi
    printf '%s' "$value"
}

# Reads the key=value header lines that orvane-songbook --meta prints into meta_<key> variables.
read_meta() {
    local header line key
    header="$("$songbook" "$1" --meta)" || fail "$1 does not compile"
    while IFS= read -r line; do
        key="${line%%=*}"
        key="${key//-/_}"
        printf -v "meta_$key" '%s' "${line#*=}"
    done <<< "$header"
}

declare -A listed=()
csv="ID,name,author,songURL,fileVersion,storeID,price,starsToUnlock,maxBPM,tickPerTile,speedModifier,speedPerStar,type"
while read -r id storeId price stars maxBpm speed type table rest; do
    [[ -z "$id" || "$id" == \#* ]] && continue
    [[ -z "$table" || -n "$rest" ]] && fail "manifest line for '$id' needs exactly 8 columns"
    source="$sources/$storeId.song"
    [[ -f "$source" ]] || fail "manifest names $storeId, but $source does not exist"
    [[ -z "${listed[$storeId]:-}" ]] || fail "manifest names $storeId twice"
    listed[$storeId]=1
    read_meta "$source"
    [[ "$meta_id" == "$storeId" ]] || fail "$source declares id '$meta_id'; the file must be named after its id"
    [[ "$meta_tiles" == yes ]] || fail "$storeId is a chord sequence ('tiles: no') and cannot be in the catalogue"
    case "$type" in
        normal) type=0 ;; hot) type=1 ;; new) type=2 ;;
        *) fail "type of $storeId must be normal, hot or new, not '$type'" ;;
    esac
    [[ "$table" == - ]] && table="" || table="[$table]"

    "$songbook" "$source" -o "$work/$storeId.mid"
    "$import" "$work/$storeId.mid" -o "$work/songs/$storeId.json" --store-id "$storeId" \
        --tick-per-tile "$meta_tile" --version "$meta_version" --name "$meta_title" --author "$meta_composer" \
        > /dev/null
    "$songbook" "$source" --check "$work/songs/$storeId.json"

    csv+=$'\n'"$(cell "$id"),$(cell "$meta_title"),$(cell "$meta_composer"),,$(cell "$meta_version"),$(cell "$storeId"),"
    csv+="$(cell "$price"),$(cell "$stars"),$(cell "$maxBpm"),$(cell "$meta_tile"),$(cell "$speed"),$(cell "$table"),$type"
done < "$manifest"
printf '%s\n' "$csv" > "$work/store.csv"

for source in "$sources"/*.song; do
    name="$(basename "$source" .song)"
    [[ -n "${listed[$name]:-}" ]] && continue
    read_meta "$source"
    [[ "$meta_id" == "$name" ]] || fail "$source declares id '$meta_id'; the file must be named after its id"
    [[ "$meta_tiles" == no ]] || fail "$name is not in the catalogue: add it to $manifest"
    "$songbook" "$source" -o "$work/songs/$name.mid"
    echo "$name: chord sequence for the menu piano"
done

mkdir -p "$out/songs"
for old in "$out"/songs/*.json "$out"/songs/*.mid; do
    [[ -e "$old" && ! -e "$work/songs/$(basename "$old")" ]] && rm -f "$old"
done
cp "$work"/songs/* "$out/songs/"
cp "$work/store.csv" "$out/store.csv"
