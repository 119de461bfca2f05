#!/usr/bin/env bash
# Sets up, builds and opens the game in a window. On a machine without a display it says so and
# plays the narrated demo hunt headless instead, drawing it through the offscreen video driver and
# writing a few screenshots of the road (the menu, the skins, an advertisement, the hunt).
#   ./scripts/play.sh [PLAY OPTION...]      the game in a window (tigerhunt play --help)
#   ./scripts/play.sh --web [--port N]      the game in a browser: builds the web build and serves
#                                           it on 127.0.0.1 (port 8080 unless told), printing the
#                                           address to open
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--web" ]; then
  shift
  port=8080
  while [ $# -gt 0 ]; do
    case "$1" in
      --port) port=${2:?--port needs a number}; shift 2 ;;
      *) echo "usage: ./scripts/play.sh --web [--port N]" >&2; exit 2 ;;
    esac
  done
  ./scripts/web_setup.sh
  cmake --preset web >/dev/null
  cmake --build --preset web >/dev/null
  echo "The game for the browser: open the address below (Ctrl-C stops the server)."
  exec node scripts/web_serve.mjs --root build/web/site --port "$port"
fi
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
