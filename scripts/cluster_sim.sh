#!/usr/bin/env bash
# A balance run on a Slurm cluster: `tigerhunt sim` as a job array, one slice of the players a
# task, into a folder every node sees; then, once every slice is there, `tigerhunt sim merge`.
# A slice whose task failed (killed, cancelled, out of time or memory, a node lost) is resubmitted,
# at most --retries times.
#
#   scripts/cluster_sim.sh --slices N --out DIR [OPTION...] [-- SIM-OPTION...]
#   scripts/cluster_sim.sh --resume DIR [--retries K] [--timeout S] [--poll S]
#
# A slice is done when its folder holds its report's run.json: `tigerhunt sim` renames a slice's
# report into place only once every file is written, so whatever ended the task, the folder is
# either a whole slice or missing. That needs no accounting database (sacct), reads nothing but
# the shared folder, and stays true after the controller has forgotten the job. The task's exit
# status (status/slice-I) and its log only explain a failure.
set -euo pipefail

usage() {
  cat >&2 <<'EOF'
usage: scripts/cluster_sim.sh --slices N --out DIR [OPTION...] [-- SIM-OPTION...]
       scripts/cluster_sim.sh --resume DIR [--retries K] [--timeout S] [--poll S]
  --slices N          tasks of the job array, one slice of the players each
  --out DIR           the run's folder, on a file system every node sees (must not exist or be empty)
  --tigerhunt PATH    the game's program as the nodes see it (default: tigerhunt on PATH, else
                      this tree's build/release/src/app/tigerhunt)
  --partition P, --cpus-per-task C, --mem M, --time T
                      passed to sbatch; a task plays on --jobs C threads
  --sbatch ARG        any other option for sbatch (again for more), e.g. --sbatch --account=games
  --retries K         resubmit the failed slices at most K times (default 2)
  --timeout S         wait at most S seconds for the cluster (default 86400); then leave the job
                      running and exit 3 (--resume DIR waits again)
  --poll S            seconds between looks at the queue (default 10)
  --no-wait           submit, print the job's id and return (--resume DIR waits, resubmits, merges)
  --resume DIR        go on with the run in DIR: wait for its job, resubmit what failed, merge
  SIM-OPTION          tigerhunt sim's own: --players --days --sessions-per-day --minutes --seed
                      --content --jobs (not --shard or --out: each task gets its own)
EOF
  exit 2
}
die() {
  echo "cluster_sim: $*" >&2
  exit 2
}
absolute() { realpath -m -- "$1"; }

slices='' out='' tigerhunt='' resume='' no_wait=0 retries=2 timeout=86400 poll=10
sbatch_args=() sim_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --slices) slices=${2-} && shift ;;
    --out) out=${2-} && shift ;;
    --tigerhunt) tigerhunt=${2-} && shift ;;
    --partition | --cpus-per-task | --mem | --time) [ $# -ge 2 ] || usage; sbatch_args+=("$1=$2") && shift ;;
    --sbatch) [ $# -ge 2 ] || usage; sbatch_args+=("$2") && shift ;;
    --retries) retries=${2-} && shift ;;
    --timeout) timeout=${2-} && shift ;;
    --poll) poll=${2-} && shift ;;
    --no-wait) no_wait=1 ;;
    --resume) resume=${2-} && shift ;;
    --) shift; sim_args=("$@"); break ;;
    *) usage ;;
  esac
  shift
done
[[ $retries =~ ^[0-9]+$ ]] || die "--retries takes a count"
[[ $timeout =~ ^[0-9]+$ ]] || die "--timeout takes whole seconds"
[[ $poll =~ ^[0-9]+([.][0-9]+)?$ ]] && [ "$poll" != 0 ] || die "--poll takes seconds above 0"

if [ -n "$resume" ]; then
  [ -z "$out$slices$tigerhunt" ] && [ ${#sbatch_args[@]} -eq 0 ] && [ ${#sim_args[@]} -eq 0 ] && [ "$no_wait" -eq 0 ] ||
    die "--resume takes only --retries, --timeout and --poll: the run's settings are in $resume/cluster.env"
  dir=$(absolute "$resume")
  [ -f "$dir/cluster.env" ] || die "$dir holds no run of this script (no cluster.env)"
  # shellcheck disable=SC1091  # written by this script below
  . "$dir/cluster.env"
else
  [ -n "$slices" ] && [ -n "$out" ] || usage
  [[ $slices =~ ^[0-9]+$ ]] && [ "$slices" -ge 1 ] && [ "$slices" -le 100000 ] || die "--slices takes 1 to 100000"
  for a in "${sim_args[@]}"; do
    case $a in --shard | --out | --shard=* | --out=*) die "$a is the script's to give: each task gets its own" ;; esac
  done
  if [ -z "$tigerhunt" ]; then
    tigerhunt=$(command -v tigerhunt || true)
    [ -n "$tigerhunt" ] || tigerhunt="$(dirname "$0")/../build/release/src/app/tigerhunt"
  fi
  [[ $tigerhunt == */* ]] && tigerhunt=$(absolute "$tigerhunt")
  [ -x "$tigerhunt" ] || command -v "$tigerhunt" >/dev/null || die "no program $tigerhunt (--tigerhunt PATH)"
  dir=$(absolute "$out")
  [ ! -e "$dir" ] || [ -z "$(ls -A "$dir")" ] || die "$dir is not empty: give a new folder, or --resume $dir"
  job=
  submitted_from=$PWD  # relative paths in the options mean the same on the nodes (a shared folder)
fi
command -v sbatch >/dev/null && command -v squeue >/dev/null || die "no sbatch or squeue: is this a Slurm cluster's login node?"
mkdir -p "$dir/slices" "$dir/logs" "$dir/status"
exec 9>"$dir/cluster.lock"
flock -n 9 || die "another cluster_sim.sh works on $dir"

# The run's settings, for --resume.
save() {
  {
    echo "# The settings of a balance run on the cluster, written by scripts/cluster_sim.sh."
    declare -p slices tigerhunt submitted_from job sbatch_args sim_args
  } >"$dir/cluster.env.new"
  mv "$dir/cluster.env.new" "$dir/cluster.env"
}

# The script each task runs: its slice, on as many threads as its allocation has CPUs.
# shellcheck disable=SC2016  # the $ lines are the job script's own
write_job() {
  {
    echo '#!/bin/bash'
    echo "# One slice of a tigerhunt balance run, as a task of a Slurm job array (scripts/cluster_sim.sh)."
    echo 'i=$SLURM_ARRAY_TASK_ID'
    echo 'cpus=${SLURM_CPUS_PER_TASK:-${SLURM_JOB_CPUS_PER_NODE%%[(,]*}}'
    printf 'dir=%q\n' "$dir"
    echo 'rm -f "$dir/status/slice-$i"'
    printf '%q sim ${cpus:+--jobs "$cpus"}' "$tigerhunt"
    [ ${#sim_args[@]} -eq 0 ] || printf ' %q' "${sim_args[@]}"
    printf ' --shard "$i/%d" --out "$dir/slices/slice-$i"\n' "$slices"
    echo 'status=$?'
    echo 'echo "$status" >"$dir/status/slice-$i.new" && mv "$dir/status/slice-$i.new" "$dir/status/slice-$i"'
    echo 'exit "$status"'
  } >"$dir/job.sh"
  chmod +x "$dir/job.sh"
}

# Submits the tasks $1 (sbatch's --array list) and sets job to the array's id.
submit() {
  local answer
  answer=$(sbatch --parsable --job-name=tigerhunt-sim --array="$1" --chdir="$submitted_from" \
    --output="$dir/logs/slice-%a.%A.out" "${sbatch_args[@]}" "$dir/job.sh") ||
    { echo "cluster_sim: sbatch refused the job; scripts/cluster_sim.sh --resume $dir submits it again" >&2; exit 1; }
  job=${answer%%;*}
  save
}

# Waits until the job has left the queue, or the time is up (status 1).
deadline=$((SECONDS + timeout))
wait_for_job() {
  local answer warned=0
  [ -n "$job" ] || return 0
  while :; do
    if answer=$(squeue -h -j "$job" -o %i 2>&1); then
      [ -z "$answer" ] && return 0
    elif [[ $answer == *"Invalid job id"* ]]; then
      return 0  # finished long enough ago that the controller forgot it
    elif [ "$warned" -eq 0 ]; then
      echo "cluster_sim: cannot ask the queue about job $job (will go on asking): $answer" >&2
      warned=1
    fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep "$poll"
  done
}

# The slices whose folder holds no whole report.
missing_slices() {
  local i
  for ((i = 0; i < slices; i++)); do [ -f "$dir/slices/slice-$i/run.json" ] || echo "$i"; done
}

# What became of slice $1's last task: its exit status and its log's last line.
explain() {
  local i=$1 status log why
  log=$(ls -t "$dir/logs/slice-$i."*.out 2>/dev/null | head -1 || true)
  if [ -f "$dir/status/slice-$i" ]; then
    status=$(cat "$dir/status/slice-$i")
    case $status in
      137) why="exit 137: killed (SIGKILL: cancelled, out of memory, out of time)" ;;
      143) why="exit 143: stopped by SIGTERM (cancelled or out of time)" ;;
      *) why="exit $status" ;;
    esac
  else
    why="no exit status: the task was killed or cancelled, or never ran"
  fi
  [ -z "$log" ] || why="$why; log $log"
  echo "  slice $i: $why"
}

trap 'echo; echo "cluster_sim: stopped waiting; job ${job:-?} goes on. scripts/cluster_sim.sh --resume $dir waits again" >&2; exit 130' INT TERM

if [ -z "$resume" ]; then
  write_job
  save
  submit "0-$((slices - 1))"
  echo "submitted job $job: $slices slices into $dir/slices"
  if [ "$no_wait" -eq 1 ]; then
    echo "$job"
    echo "when it ends: scripts/cluster_sim.sh --resume $dir   (resubmits what failed, merges)" >&2
    exit 0
  fi
fi

tries=0
while :; do
  if ! wait_for_job; then
    echo "cluster_sim: job $job is still queued or running after ${timeout}s; it goes on." >&2
    echo "  scripts/cluster_sim.sh --resume $dir waits again; scancel $job stops it" >&2
    exit 3
  fi
  mapfile -t failed < <(missing_slices)
  [ ${#failed[@]} -eq 0 ] && break
  list=$(IFS=,; echo "${failed[*]}")
  echo "cluster_sim: ${#failed[@]} of $slices slices failed (job $job): $list"
  for i in "${failed[@]}"; do explain "$i"; done
  if [ "$tries" -ge "$retries" ]; then
    echo "cluster_sim: slices $list failed after $((tries + 1)) $( ((tries == 0)) && echo try || echo tries); no report written." >&2
    echo "  resubmit them: scripts/cluster_sim.sh --resume $dir" >&2
    echo "  or a partial report of the others: $tigerhunt sim merge --partial $dir/slices/slice-* --out $dir/report" >&2
    exit 1
  fi
  tries=$((tries + 1))
  for i in "${failed[@]}"; do rm -rf "$dir/slices/slice-$i" "$dir/status/slice-$i"; done
  submit "$list"
  echo "resubmitted slices $list as job $job (retry $tries of $retries)"
done

parts=()
for ((i = 0; i < slices; i++)); do parts+=("$dir/slices/slice-$i"); done
"$tigerhunt" sim merge "${parts[@]}" --out "$dir/report" || { echo "cluster_sim: the merge failed" >&2; exit 1; }
echo "report in $dir/report/report.html"
broke=()
for ((i = 0; i < slices; i++)); do
  [ "$(cat "$dir/status/slice-$i" 2>/dev/null || echo 0)" = 0 ] || broke+=("$i")
done
if [ ${#broke[@]} -gt 0 ]; then
  echo "cluster_sim: players of slices $(IFS=,; echo "${broke[*]}") broke the game's rules (see the violations in $dir/report/summary.json)" >&2
  exit 1
fi
