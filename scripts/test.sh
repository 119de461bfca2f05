#!/usr/bin/env bash
# Sets up, builds and runs every test (unit tests and scenario scripts) in the release, the
# address/undefined-behaviour sanitizer and the plain Release configurations.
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
exit $status
