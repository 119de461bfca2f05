#!/usr/bin/env bash
# The game's step on the WebAssembly build against the desktop's: ten minutes of autoplayed game
# (bench/scripts/ten_minutes.scn), headless, on the release build natively and on the web build
# under node (the browser's engine), the fastest of N runs each (default 5), and their ratio.
# Node's own start-up (about 0.15 s) is measured on an empty script and taken off.
#   scripts/web_bench.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
native=build/release/src/app/tigerhunt
web=build/web/src/app/tigerhunt.js
[ -x "$native" ] || { echo "web_bench: build the release preset first (./scripts/build.sh release)" >&2; exit 2; }
[ -f "$web" ] || { echo "web_bench: build the web preset first (cmake --build --preset web)" >&2; exit 2; }
script=bench/scripts/ten_minutes.scn
empty=$(mktemp --suffix=.scn)
trap 'rm -f "$empty"' EXIT
printf 'launch\n' >"$empty"
# The fastest of $runs runs of a command, in seconds.
fastest() {
  local best="" t
  for _ in $(seq "$runs"); do
    t=$( { TIMEFORMAT=%R; time "$@" >/dev/null 2>&1; } 2>&1 )
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
n=$(fastest "$native" run --content content "$script")
w=$(fastest node "$web" run --content content "$script")
s=$(fastest node "$web" run --content content "$empty")
awk -v n="$n" -v w="$w" -v s="$s" 'BEGIN {
  printf "ten minutes of game: desktop %.2f s, web %.2f s (%.2f s of it node starting): %.2fx the desktop\n", n, w, s, (w - s) / n
}'
