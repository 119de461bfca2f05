#!/usr/bin/env bash
# Runs one fuzzer for a while on a copy of its seed corpus: run_fuzzer.sh FUZZER SEEDS... -- SECONDS
# A crash leaves the input that caused it in the current folder and fails.
set -euo pipefail
fuzzer=$1
shift
seeds=()
while [ "$1" != "--" ]; do seeds+=("$1"); shift; done
seconds=$2
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for seed in "${seeds[@]}"; do
  if [ -d "$seed" ]; then cp -r "$seed"/. "$corpus"/; else cp "$seed" "$corpus"/; fi
done
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
