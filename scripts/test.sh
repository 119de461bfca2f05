#!/usr/bin/env bash
# Sets up, checks the sources' format (.clang-format), builds and runs every test (unit tests and
# scenario scripts) in the release, the address/undefined-behaviour sanitizer and the plain Release
# configurations, then (on a CPU with FMA) compares an x86-64-v3 build's digests and trace with
# the release build's, then plays every scenario script on the WebAssembly build of the headless game
# under node, and plays the browser build in headless Chromium (its screenshots go to
# build/web/browser).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
status=0
echo "== the sources' format"
./scripts/format.sh --check || status=1
for config in release asan package; do
  echo "== $config: build"
  ./scripts/build.sh "$config"
  echo "== $config: test"
  ctest --preset "$config" -j "$(nproc)" || status=1
done
# The Debian package from the package build: its fields and files, and the game played unpacked.
echo "== package: the Debian package, unpacked and played"
./scripts/package_test.sh || status=1
# A CPU with FMA: a build tuned for it (as a distribution for newer CPUs or a phone's compiler
# makes) must compute the same game: every scenario script's digests hold, and a played game's
# trace is the release build's byte for byte.
if /lib64/ld-linux-x86-64.so.2 --help 2>/dev/null | grep -q 'x86-64-v3 (supported'; then
  echo "== x86-64-v3: build, every scenario script, and the trace against the release build's"
  cmake --preset v3 >/dev/null
  cmake --build --preset v3
  build/v3/src/app/tigerhunt run tests/scenarios/*.scn demo/hunt.scn || status=1
  build/release/src/app/tigerhunt run --trace demo/hunt.scn >build/v3/trace.release.txt 2>&1 || true
  build/v3/src/app/tigerhunt run --trace demo/hunt.scn >build/v3/trace.v3.txt 2>&1 || true
  if cmp -s build/v3/trace.release.txt build/v3/trace.v3.txt; then
    echo "the x86-64-v3 build's trace is the release build's ($(wc -l <build/v3/trace.v3.txt) lines)"
  else
    echo "FAIL: the x86-64-v3 build's trace differs from the release build's"
    status=1
  fi
else
  echo "== x86-64-v3: this CPU cannot run it (skipped)"
fi
echo "== web: build"
./scripts/web_setup.sh --browser
cmake --preset web >/dev/null
cmake --build --preset web
echo "== web: every scenario script and the demo under node"
node build/web/src/app/tigerhunt.js run --content content tests/scenarios/*.scn demo/hunt.scn || status=1
echo "== a recorded game (the autoplayer in the offscreen window) replays on the release and web builds"
rm -f build/web/recorded.db
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build/release/src/app/tigerhunt play --mute --bot --frames 3600 \
  --window 320x180 --store build/web/recorded.db --record build/web/recorded.scn || status=1
build/release/src/app/tigerhunt run build/web/recorded.scn || status=1
node build/web/src/app/tigerhunt.js run --content content build/web/recorded.scn || status=1
echo "== web: the page's server"
node tests/web/serve_test.mjs || status=1
echo "== web: the game in headless Chromium"
node tests/web/browser_test.mjs build/web/site build/web/browser || status=1
exit $status
