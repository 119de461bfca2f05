#!/usr/bin/env bash
# Fuzzes the script parser, the content reader, whole scripts through the runner and the font
# loader with libFuzzer:
#   scripts/fuzz.sh [SECONDS] [script|content|runner|font ...]
# Each fuzzer runs SECONDS (default 300) on its corpus in build/fuzz-corpus/NAME, which grows from
# its seeds and is kept between runs. A crash leaves its input in build/fuzz-crashes and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(script content runner font)
./scripts/setup.sh
./scripts/build.sh asan "${targets[@]/#/fuzz_}" >/dev/null
declare -A seeds=(
  [script]="tests/scenarios demo"
  [content]="build/asan/fuzz/seeds_content"
  [runner]="fuzz/seeds/runner"
  [font]="build/asan/fuzz/seeds_font"
)
mkdir -p build/fuzz-crashes
status=0
for target in "${targets[@]}"; do
  corpus="build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  # shellcheck disable=SC2086
  (cd build/fuzz-crashes && "../asan/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 "../../$corpus" $(for s in ${seeds[$target]}; do echo "../../$s"; done)) || status=1
done
exit $status
