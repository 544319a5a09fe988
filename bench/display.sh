# Sourced by the measures in a real window (sh). `use_display DISPLAY [SCREEN]` points the game at the X
# server on DISPLAY, starting Xvfb there (SCREEN, default 1280x1024x24) when none answers, and sets what
# every measure needs (the source tree, a silent audio driver, no offscreen video driver);
# `stop_display` stops the server it started, if any. Expects `repo` to name the source tree.
started_xvfb=
use_display() {
    export DISPLAY="$1" ORVANE_SOURCE_DIR="$repo" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    unset SDL_VIDEODRIVER
    if ! xdpyinfo >/dev/null 2>&1 && ! xset q >/dev/null 2>&1; then
        Xvfb "$1" -screen 0 "${2:-1280x1024x24}" >/dev/null 2>&1 &
        started_xvfb=$!
        sleep 1
    fi
}
stop_display() {
    if [ -n "$started_xvfb" ]; then kill "$started_xvfb" 2>/dev/null || true; fi
}
