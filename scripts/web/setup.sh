#!/usr/bin/env bash
# Installs what the browser version needs from Debian when any is missing: Emscripten, Chromium (for
# make test-web), the font tools that cut the CJK font down, the Noto fonts, and node with npm.
set -euo pipefail

packages=(emscripten chromium python3-fonttools fonts-noto-core fonts-noto-cjk ninja-build cmake)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
