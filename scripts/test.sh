#!/usr/bin/env bash
# Sets up, builds and runs every test (unit tests and scenario scripts) in the release, the
# address/undefined-behaviour sanitizer and the plain Release configurations, then plays every
# scenario script on the WebAssembly build of the headless game under node.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
status=0
for config in release asan package; do
  echo "== $config: build"
  ./scripts/build.sh "$config"
  echo "== $config: test"
  ctest --preset "$config" -j "$(nproc)" || status=1
done
echo "== web: build"
./scripts/web_setup.sh
cmake --preset web >/dev/null
cmake --build --preset web
echo "== web: every scenario script and the demo under node"
node build/web/src/app/tigerhunt.js run --content content tests/scenarios/*.scn demo/hunt.scn || status=1
exit $status
