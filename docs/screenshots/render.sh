#!/bin/sh
# Renders the README's screenshots from the game itself (offscreen, fixed 1/60 s steps, so the same
# build gives the same pictures):
#   docs/screenshots/render.sh <path to orvane> <path to orvane_soak> [out dir]
# With RENDER_CHECK=<path to app_screens_render_tests> it also takes the pause menu, the lucky spin, how
# to play, the continue offer (with and without a video to play), "Not enough diamonds", the lives panel,
# the achievements and a practice run on the high-contrast field from the frames that render check draws
# (in English at 100 %).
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
shot start_tile --data-dir "$scratch/play" --play fur_elise --frames 220
shot listening --data-dir "$scratch/listen" --play entertainer --autoplay --frames 900
# The touch bot plays: the judgement word, the burst of the tile just played, the count and the bar.
shot play_feedback --data-dir "$scratch/feedback" --play ode_to_joy --bot --frames 404

for name in welcome daily_reward start_tile listening play_feedback; do
    cp "$scratch/$name.png" "$out/$name.png"
done

if [ -n "${RENDER_CHECK:-}" ]; then
    mkdir -p "$scratch/check"
    ORVANE_SCREEN_FRAMES="$scratch/check" "$RENDER_CHECK" --gtest_filter='*English_100' >/dev/null
    cp "$scratch/check/pause_English_100.png" "$out/pause_menu.png"
    cp "$scratch/check/spin_English_100.png" "$out/lucky_spin.png"
    cp "$scratch/check/how_to_play_English_100.png" "$out/how_to_play.png"
    cp "$scratch/check/continue_offer_English_100.png" "$out/continue_offer.png"
    cp "$scratch/check/continue_no_video_English_100.png" "$out/video_unavailable.png"
    cp "$scratch/check/not_enough_diamonds_English_100.png" "$out/not_enough_diamonds.png"
    cp "$scratch/check/lives_empty_English_100.png" "$out/lives_panel.png"
    cp "$scratch/check/achievement_list_English_100.png" "$out/achievements.png"
    cp "$scratch/check/practice_high_contrast_English_100.png" "$out/practice_high_contrast.png"
fi
