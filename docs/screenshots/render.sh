#!/bin/sh
# Renders the README's screenshots from the game itself (offscreen, fixed 1/60 s steps, so the same
# build gives the same pictures):
#   docs/screenshots/render.sh <path to orvane> <path to orvane_soak> [out dir]
# The home screen (with the daily reward it offers on a later start) is shown on a data folder that a few
# minutes of soak play left behind.
set -eu
game=$1
soak=$2
out=${3:-$(cd "$(dirname "$0")" && pwd)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
shot() { name=$1; shift; "$game" --window 360x640 --screenshot "$scratch/$name.png" "$@" >/dev/null; }

# A first start opens on the welcome panel; a later one on the home screen.
shot welcome --data-dir "$scratch/first" --frames 420
"$soak" --data-dir "$scratch/later" --minutes 8 >/dev/null
shot daily_reward --data-dir "$scratch/later" --frames 420
shot start_tile --data-dir "$scratch/play" --play fur_elise --frames 150
shot listening --data-dir "$scratch/listen" --play entertainer --autoplay --frames 900

for name in welcome daily_reward start_tile listening; do
    cp "$scratch/$name.png" "$out/$name.png"
done
