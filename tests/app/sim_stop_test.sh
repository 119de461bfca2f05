#!/usr/bin/env bash
# `tigerhunt sim` stopped part of the way, as a process of its own: by SIGTERM it stops its players
# and says so, by SIGKILL it just ends; either way no process of it is left running, and --out
# holds the report of the run before, as it was (or nothing, when there was none). The next run
# clears what a killed one left beside --out.
#   tests/app/sim_stop_test.sh TIGERHUNT
set -euo pipefail
sim=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/place"
out=$work/place/out  # beside it, only what its runs keep there
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/err" ] && sed 's/^/  stderr: /' "$work/err" >&2
  exit 1
}

small=(--players 4 --days 1 --sessions-per-day 1 --minutes 1 --quiet)
# Long enough that it is stopped long before its end.
long=(--players 400 --days 1 --sessions-per-day 1 --minutes 10 --seed 3 --quiet --jobs 2)

# Every file under a folder, hidden ones too, with its checksum.
files() { (cd "$1" && find . -type f | sort | xargs -r sha256sum); }

# The processes still running that are the run's: in its process group, or with --out in their
# command line.
leftover_processes() {
  ps -eo pid=,pgid= | awk -v g="$1" '$2 == g { print $1 }'
  pgrep -f -- "$work" || true
}

set -m  # each run in a process group of its own
# Starts a long run into $1 and waits until it plays: a player's store file newer than its start
# exists.
start() {
  touch "$work/started"
  sleep 0.01
  "$sim" sim "${long[@]}" --out "$1" 2>"$work/err" &
  pid=$!
  for _ in $(seq 600); do
    if [ -n "$(find "$work" -name 'player-*.db' -newer "$work/started" 2>/dev/null | head -1)" ]; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the run ended before it played"
    sleep 0.1
  done
  fail "the run did not start playing within a minute"
}
# Sends signal $1 to the run and waits for it to end; sets status.
stop() {
  kill "-$1" "$pid"
  status=0
  wait "$pid" || status=$?
  local left
  left=$(leftover_processes "$pid")
  [ -z "$left" ] || fail "after SIG$1, processes of the run are still running: $left"
}

"$sim" sim "${small[@]}" --seed 1 --out "$out" || fail "the first run failed"
before=$(files "$out")

start "$out"
stop TERM
[ "$status" -eq 143 ] || fail "a run stopped by SIGTERM exits with $status, not 143"
grep -q "^tigerhunt sim: stopped by SIGTERM with [0-9]* of 400 players played: no report written; $out still holds the report of an earlier run$" "$work/err" ||
  fail "a run stopped by SIGTERM does not say so"
[ "$(files "$out")" = "$before" ] || fail "a run stopped by SIGTERM changed the report in --out"
[ "$(ls -A "$work/place" | tr '\n' ' ')" = ".out.lock out " ] ||
  fail "a run stopped by SIGTERM left beside --out: $(ls -A "$work/place" | tr '\n' ' ')"

start "$out"
stop KILL
[ "$status" -eq 137 ] || fail "the run was not killed by SIGKILL (status $status)"
[ "$(files "$out")" = "$before" ] || fail "a run killed by SIGKILL changed the report in --out"
# What nothing could clear after SIGKILL is beside --out, not in it.
[ -n "$(ls -A "$work/place" | grep -v '^\(\.out\.lock\|out\)$')" ] ||
  fail "the killed run left nothing beside --out for the next run to clear"

# A killed run's first report: no --out at all, rather than a report that looks finished.
start "$work/fresh"
stop KILL
[ ! -e "$work/fresh" ] || fail "a first run killed by SIGKILL left $(ls -A "$work/fresh" | tr '\n' ' ') in --out"

# The next run into --out replaces the report whole and clears what the killed runs left.
: >"$work/err"
"$sim" sim "${small[@]}" --seed 2 --out "$out" 2>"$work/err" || fail "the run after the killed one failed"
[ "$(files "$out")" != "$before" ] || fail "the next run did not replace the report"
grep -q '"seed": 2' "$out/run.json" || fail "the report in --out is not the next run's"
[ "$(ls -A "$work/place" | tr '\n' ' ')" = ".out.lock out " ] ||
  fail "the next run left beside --out: $(ls -A "$work/place" | tr '\n' ' ')"
echo "ok: stopped and killed runs leave nothing running and the report before as it was"
