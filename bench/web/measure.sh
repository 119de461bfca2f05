#!/usr/bin/env bash
# The web app's load on a throttled link and its Lighthouse scores (bench/web/measure.mjs):
#   bench/web/measure.sh [ROUNDS]
# Builds the web build (scripts/web_setup.sh --browser first), installs Lighthouse and
# puppeteer-core from npm at the versions bench/web/package-lock.json pins into
# ~/.cache/tigerhunt-web/bench-npm, and writes the reports to build/web/bench.
set -euo pipefail
cd "$(dirname "$0")/../.."
./scripts/web_setup.sh --browser
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
npm_dir=${TIGERHUNT_WEB_CACHE:-$HOME/.cache/tigerhunt-web}/bench-npm
lock=bench/web/package-lock.json
if ! cmp -s "$lock" "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules/lighthouse" ]; then
  rm -rf "$npm_dir"
  mkdir -p "$npm_dir"
  cp bench/web/package.json "$lock" "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
TH_BENCH_NODE_MODULES=$npm_dir/node_modules node bench/web/measure.mjs build/web/site build/web/bench "${1:-3}"
