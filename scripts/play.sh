#!/usr/bin/env bash
# Sets up, builds and plays the demo hunt headless, printing a readable account of what happens.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh release tigerhunt >/dev/null
exec ./build/release/src/app/tigerhunt run --narrate demo/hunt.scn
