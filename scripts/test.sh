#!/usr/bin/env bash
# Sets up, checks the sources' format (.clang-format), builds and runs every test (unit tests and
# scenario scripts) in the release, the address/undefined-behaviour sanitizer and the plain Release
# configurations, then plays every scenario script on the WebAssembly build of the headless game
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
echo "== web: build"
./scripts/web_setup.sh --browser
cmake --preset web >/dev/null
cmake --build --preset web
echo "== web: every scenario script and the demo under node"
node build/web/src/app/tigerhunt.js run --content content tests/scenarios/*.scn demo/hunt.scn || status=1
echo "== web: the page's server"
node tests/web/serve_test.mjs || status=1
echo "== web: the game in headless Chromium"
node tests/web/browser_test.mjs build/web/site build/web/browser || status=1
exit $status
