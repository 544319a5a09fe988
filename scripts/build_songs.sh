#!/usr/bin/env bash
# Rebuilds the packaged songs, and the songs of the sample content server, from their sources.
#
#   scripts/build_songs.sh [--build DIR] [--out DIR] [--songs DIR] [--server DIR] [--server-songs DIR]
#
# Every content/songs/<id>.song is compiled to MIDI with orvane-songbook. A song played as tiles then
# goes through orvane-import to the tile set OUT/songs/<id>.json, which orvane-songbook checks against
# its source; a chord sequence ("tiles: no", the menu piano's song) is packaged as OUT/songs/<id>.mid.
# The catalogue OUT/store.csv is written from content/songs/manifest.txt and the song headers.
#
# OUT defaults to the repository's assets/ (stale songs there are removed); the build folder that
# holds the tools defaults to build/dev, the sources to content/songs. ORVANE_SONGBOOK and
# ORVANE_IMPORT name the tools directly when set.
#
# The content server's songs (SERVER_SONGS, default content/server/songs, with a manifest.txt of the
# same columns) are compiled to the MIDI files the game downloads, SERVER/Tavik/Lyrastep/Songs/<id>.mid
# (sounding notes in track 0, the tiles in track 1; each is checked through orvane-import like a
# packaged song), and SERVER/Tavik/Lyrastep/CSV/store.csv is the server's catalogue of them, each with
# its songURL, a path on the server (the game lists them after its packaged songs). SERVER defaults to
# content/server, or OUT/server when --out is given. With --songs and no --server-songs the server's
# songs are left out.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/dev"
out="$root/assets"
sources="$root/content/songs"
server=""
server_sources=""
out_given=0
songs_given=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --out) out="$2"; out_given=1; shift 2 ;;
        --songs) sources="$2"; songs_given=1; shift 2 ;;
        --server) server="$2"; shift 2 ;;
        --server-songs) server_sources="$2"; shift 2 ;;
        *) echo "usage: scripts/build_songs.sh [--build DIR] [--out DIR] [--songs DIR] [--server DIR] [--server-songs DIR]" >&2; exit 2 ;;
    esac
done
if [[ -z "$server" ]]; then
    [[ $out_given == 1 ]] && server="$out/server" || server="$root/content/server"
fi
[[ -z "$server_sources" && $songs_given == 0 ]] && server_sources="$root/content/server/songs"
# Where the game finds the server's files.
server_path="/Tavik/Lyrastep"

songbook="${ORVANE_SONGBOOK:-$build/tools/songbook/orvane-songbook}"
import="${ORVANE_IMPORT:-$build/tools/import/orvane-import}"
for tool in "$songbook" "$import"; do
    if [[ ! -x "$tool" ]]; then
        echo "build_songs: $tool is missing; build it with: cmake --build $build --target orvane-songbook orvane-import" >&2
        exit 1
    fi
done

manifest="$sources/manifest.txt"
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
declare -A ids=()
header="ID,name,author,songURL,fileVersion,storeID,price,starsToUnlock,maxBPM,tickPerTile,speedModifier,speedPerStar,type"
rows=""

# Builds every song a manifest lists and appends its catalogue row to `rows`:
#   build_catalogue MANIFEST SOURCES MIDI_DIR URL_PREFIX
# With URL_PREFIX empty the tile set is packaged as $work/songs/<id>.json and the row has no songURL;
# otherwise the MIDI file stays in MIDI_DIR and the row's songURL is URL_PREFIX/<id>.mid.
build_catalogue() {
    local manifest="$1" sources="$2" midis="$3" prefix="$4"
    local id storeId price stars maxBpm speed type table rest source tiles url
    [[ -f "$manifest" ]] || fail "$manifest is missing"
    while read -r id storeId price stars maxBpm speed type table rest; do
        [[ -z "$id" || "$id" == \#* ]] && continue
        [[ -z "$table" || -n "$rest" ]] && fail "manifest line for '$id' needs exactly 8 columns"
        source="$sources/$storeId.song"
        [[ -f "$source" ]] || fail "manifest names $storeId, but $source does not exist"
        [[ -z "${listed[$storeId]:-}" ]] || fail "manifest names $storeId twice"
        [[ -z "${ids[$id]:-}" ]] || fail "two songs have the ID $id"
        listed[$storeId]=1
        ids[$id]=1
        read_meta "$source"
        [[ "$meta_id" == "$storeId" ]] || fail "$source declares id '$meta_id'; the file must be named after its id"
        [[ "$meta_tiles" == yes ]] || fail "$storeId is a chord sequence ('tiles: no') and cannot be in the catalogue"
        case "$type" in
            normal) type=0 ;; hot) type=1 ;; new) type=2 ;;
            *) fail "type of $storeId must be normal, hot or new, not '$type'" ;;
        esac
        [[ "$table" == - ]] && table="" || table="[$table]"

        "$songbook" "$source" -o "$midis/$storeId.mid"
        if [[ -z "$prefix" ]]; then tiles="$work/songs/$storeId.json"; url=""
        else tiles="$work/check/$storeId.json"; url="$prefix/$storeId.mid"; fi
        "$import" "$midis/$storeId.mid" -o "$tiles" --store-id "$storeId" \
            --tick-per-tile "$meta_tile" --version "$meta_version" --name "$meta_title" --author "$meta_composer" \
            > /dev/null
        "$songbook" "$source" --check "$tiles"

        rows+=$'\n'"$(cell "$id"),$(cell "$meta_title"),$(cell "$meta_composer"),$(cell "$url"),$(cell "$meta_version"),$(cell "$storeId"),"
        rows+="$(cell "$price"),$(cell "$stars"),$(cell "$maxBpm"),$(cell "$meta_tile"),$(cell "$speed"),$(cell "$table"),$type"
    done < "$manifest"
}

build_catalogue "$manifest" "$sources" "$work" ""
printf '%s\n' "$header$rows" > "$work/store.csv"

if [[ -n "$server_sources" ]]; then
    mkdir -p "$work/server/Songs" "$work/check"
    rows=""
    build_catalogue "$server_sources/manifest.txt" "$server_sources" "$work/server/Songs" "$server_path/Songs"
    printf '%s\n' "$header$rows" > "$work/server/store.csv"
    for source in "$server_sources"/*.song; do
        [[ -e "$source" ]] || continue
        name="$(basename "$source" .song)"
        [[ -n "${listed[$name]:-}" ]] || fail "$name is not in the server's catalogue: add it to $server_sources/manifest.txt"
    done
fi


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
if [[ -n "$server_sources" ]]; then
    mkdir -p "$server$server_path/Songs" "$server$server_path/CSV"
    cp "$work"/server/Songs/*.mid "$server$server_path/Songs/"
    cp "$work/server/store.csv" "$server$server_path/CSV/store.csv"
fi
