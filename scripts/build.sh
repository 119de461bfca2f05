#!/usr/bin/env bash
# Configures and builds one configuration of CMakePresets.json, with warnings as errors:
#   scripts/build.sh [release|asan|package] [targets...]
# release (default): optimised with debug information; asan: address and undefined-behaviour
# sanitizers; package: the plain Release type, as a packager builds it. Each builds in build/NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
shift || true
case "$config" in
  release|asan|package) ;;
  *) echo "usage: scripts/build.sh [release|asan|package] [targets...]" >&2; exit 2 ;;
esac
cmake --preset "$config" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset "$config" --target "$@"
else
  cmake --build --preset "$config"
fi
