#!/usr/bin/env bash
# Sets up, builds and opens the game in a window. On a machine without a display it says so and
# plays the narrated demo hunt headless instead, drawing it through the offscreen video driver and
# writing a few screenshots of the road (the menu, the skins, an advertisement, the hunt).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh release tigerhunt >/dev/null
game="$PWD/build/release/src/app/tigerhunt"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != offscreen ]; then
  exec "$game" play "$@"
fi
echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): playing the demo hunt headless."
shots="$PWD/build/screenshots"
rm -rf "$shots"
mkdir -p "$shots"
store="$(mktemp -d)/demo.db"
(cd "$shots" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$game" play --mute --narrate --store "$store" --window 1280x720 --script "$OLDPWD/demo/hunt.scn")
rm -rf "$(dirname "$store")"
echo
echo "Screenshots of the road:"
for f in "$shots"/*.png; do echo "  $f"; done
