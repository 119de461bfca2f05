#!/usr/bin/env bash
# Sets up, builds and runs every test (unit tests and scenario scripts) in the release and the
# address/undefined-behaviour sanitizer configurations.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
status=0
for config in release asan; do
  echo "== $config: build"
  ./scripts/build.sh "$config"
  echo "== $config: test"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "build/$config" -j "$jobs" --output-on-failure || status=1
done
exit $status
