#!/usr/bin/env bash
# `tigerhunt sim` without --jobs plays on as many threads as the CPUs it may run on (its affinity
# mask, as a batch system's allocation or `taskset` sets it), not on every CPU of the machine; an
# explicit --jobs wins, and a run never starts more threads than it has players.
#   tests/app/sim_jobs_test.sh TIGERHUNT
set -euo pipefail
sim=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The CPUs this test may run on, one a line.
cpus=()
while read -r range; do
  if [[ $range == *-* ]]; then
    for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cpus+=("$c"); done
  else
    cpus+=("$range")
  fi
done < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n')
[ ${#cpus[@]} -ge 1 ] || fail "cannot read this process's CPUs from taskset"
one=${cpus[0]}
two=$one
[ ${#cpus[@]} -ge 2 ] && two="${cpus[0]},${cpus[1]}"
two_count=$(tr ',' '\n' <<<"$two" | wc -l)

quick=(--days 1 --sessions-per-day 1 --minutes 1 --seed 1)
# CPUs the run may use | its options | the threads it must say it played on
cases=(
  "$one|--players 6|1"
  "$two|--players 6|$two_count"
  "$two|--players 6 --jobs 3|3"
  "$two|--players 1|1"
)
for case in "${cases[@]}"; do
  IFS='|' read -r mask options threads <<<"$case"
  # shellcheck disable=SC2086  # the options are words
  line=$(taskset -c "$mask" "$sim" sim "${quick[@]}" $options --out "$work/out") ||
    fail "the run on CPUs $mask with $options failed"
  want="players played on $threads thread"
  [[ $line == *"$want"* ]] || fail "on CPUs $mask with $options: '$line', not '$want(s)'"
done

# The threads the process really starts, read while it plays (a run long enough that its players'
# store files show up before it ends), then stopped.
if [ "$two_count" -eq 2 ]; then
  taskset -c "$two" "$sim" sim --players 8 --days 1 --sessions-per-day 1 --minutes 60 --seed 2 --quiet \
    --out "$work/long" 2>/dev/null &
  pid=$!
  seen=
  for _ in $(seq 600); do
    if [ -n "$(find "$work" -name 'player-*.db' 2>/dev/null | head -1)" ]; then
      # The most threads over a moment, not only those that had started when the first player did
      for _ in $(seq 6); do
        now=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$now" ] && { [ -z "$seen" ] || [ "$now" -gt "$seen" ]; } && seen=$now
        sleep 0.05
      done
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 143 ] || fail "the run on CPUs $two failed ($status)"
  [ -n "$seen" ] || fail "the run on CPUs $two ended before its threads could be counted"
  [ "$seen" -eq 2 ] || fail "the run on CPUs $two ran $seen threads, not 2"
fi
echo "ok: the default --jobs is the CPUs the run may use"
