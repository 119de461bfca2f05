#!/usr/bin/env bash
# A balance run on a real one-node Slurm cluster (Debian's slurmctld, slurmd and munge, started
# here on private ports with a private MUNGE socket and key, everything in a temporary folder):
# scripts/cluster_sim.sh runs it as a job array, a slice a task, and merges the slices into the
# report a single `tigerhunt sim` of the same settings writes, byte for byte. A task killed while it
# plays (scancel --signal=KILL) is resubmitted on its own; with no retries left the script names
# the failed slice, and --resume resubmits it. Every daemon the test started is stopped by its
# process id, and nothing of the cluster is left running. Exits 77 (skipped) when the packages
# are missing and cannot be installed.
#   tests/app/sim_cluster_test.sh TIGERHUNT SOURCE_DIR [SANITIZED]
# SANITIZED 1: the game is a sanitizer build, a hundred times slower: its players play less.
set -euo pipefail
sim=$1
src=$2
sanitized=${3:-0}
cluster_sim=$src/scripts/cluster_sim.sh

skip() {
  echo "SKIP: $*"
  exit 77
}
have_cluster() {
  local c
  for c in munged mungekey slurmctld slurmd sbatch squeue scancel scontrol; do
    command -v "$c" >/dev/null || PATH=$PATH:/usr/sbin command -v "$c" >/dev/null || return 1
  done
}
export PATH=$PATH:/usr/sbin
if ! have_cluster; then
  [ "$(id -u)" -eq 0 ] || skip "the Slurm packages are missing, and only root may install them (scripts/cluster_setup.sh)"
  "$src/scripts/cluster_setup.sh" </dev/null >/dev/null 2>&1 ||
    skip "the Slurm packages (slurmctld slurmd slurm-client munge) are missing and could not be installed"
  have_cluster || skip "the Slurm packages installed without their commands"
fi

work=$(mktemp -d /tmp/tigerhunt-cluster.XXXXXX)
chmod 755 "$work"  # MUNGE's socket must be reachable through every folder above it
mkdir -m 700 "$work/key"
mkdir -m 755 "$work/socket"
mkdir "$work/state" "$work/spool" "$work/log"
export SLURM_CONF=$work/slurm.conf
daemons=()  # name:pid of each daemon this test started, in the order it started them

# The processes of this cluster: every one whose environment names its configuration (the daemons,
# the tasks' slurmstepd and scripts, the game they run).
# The scan itself runs without that variable, so that it does not find its own processes.
cluster_processes() (
  local e mark="SLURM_CONF=$SLURM_CONF"
  unset SLURM_CONF
  for e in /proc/[0-9]*/environ; do
    { tr '\0' '\n' <"$e"; } 2>/dev/null | grep -qxF "$mark" && basename "$(dirname "$e")"
  done
  return 0
)
stop_cluster() {
  local entry pid i
  [ ${#daemons[@]} -gt 0 ] && scancel --user="$(id -un)" >/dev/null 2>&1 || true
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do  # the node first, MUNGE last
    entry=${daemons[i]}
    pid=${entry#*:}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "the ${entry%%:*} daemon (pid $pid) did not stop on SIGTERM: killed" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  daemons=()
}
cleanup() {
  stop_cluster
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  local f
  for f in "$work"/*.out "$work"/log/*; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
  done
  exit 1
}

# Two free ports on the loopback, for the controller and the node.
read -r ctl_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
host=$(hostname -s)
memory=$(awk '/^MemTotal:/ { print int($2 / 1024 * 0.8) }' /proc/meminfo)
cat >"$SLURM_CONF" <<EOF
ClusterName=tigerhunt-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctl_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/socket/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=sim Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF

mungekey --create --bits 1024 --keyfile "$work/key/munge.key"
munged --foreground --socket="$work/socket/munge.socket" --key-file="$work/key/munge.key" \
  --pid-file="$work/key/munged.pid" --log-file="$work/log/munged.log" --seed-file="$work/key/munged.seed" \
  </dev/null >"$work/munged.out" 2>&1 &
daemons+=("munged:$!")
for _ in $(seq 100); do [ -S "$work/socket/munge.socket" ] && break; sleep 0.05; done
[ -S "$work/socket/munge.socket" ] || fail "munged did not open its socket"
slurmctld -D </dev/null >"$work/slurmctld.out" 2>&1 &
daemons+=("slurmctld:$!")
slurmd -D </dev/null >"$work/slurmd.out" 2>&1 &
daemons+=("slurmd:$!")
for _ in $(seq 300); do
  [ "$(sinfo -h -o %t 2>/dev/null)" = idle ] && break
  sleep 0.1
done
[ "$(sinfo -h -o %t 2>/dev/null)" = idle ] || fail "the node did not come up in 30 s"

# Long enough that a task is still playing when the test kills it.
settings=(--players 32 --days 1 --minutes 10 --seed 7)
[ "$sanitized" = 1 ] && settings=(--players 16 --days 1 --sessions-per-day 1 --minutes 1 --seed 7)
"$sim" sim "${settings[@]}" --jobs 3 --quiet --out "$work/single" || fail "the single run failed"

# Waits until slice $2 of the run in $1 plays (a player's store file in its scratch), then kills
# its task with SIGKILL through Slurm.
kill_slice_while_it_plays() {
  local dir=$1 slice=$2 job=''
  for _ in $(seq 1200); do
    [ -n "$job" ] || job=$(sed -n 's/^submitted job \([0-9]*\):.*/\1/p' "$dir.out" 2>/dev/null)
    if [ -n "$job" ] && [ -n "$(find "$dir/slices" -path "*/.slice-$slice.work-*/player-*.db" 2>/dev/null | head -1)" ]; then
      scancel --signal=KILL "${job}_$slice"
      echo "$job"
      return 0
    fi
    sleep 0.05
  done
  return 1
}
# The report in $1 is the single run's, every file byte for byte.
same_report() {
  diff -r "$work/single" "$1" >"$work/diff.out" || fail "$1 differs from the single run's report: $(head -c 2000 "$work/diff.out")"
}

# 1. Four slices on two CPUs each, one task killed as it plays: resubmitted once, then merged.
run=$work/run1
"$cluster_sim" --slices 4 --out "$run" --tigerhunt "$sim" --cpus-per-task 2 --mem 256M --time 10 \
  --poll 0.2 --timeout 150 -- "${settings[@]}" >"$run.out" 2>&1 &
runner=$!
killed=$(kill_slice_while_it_plays "$run" 2) || fail "slice 2 of the first run never played"
status=0
wait "$runner" || status=$?
[ "$status" -eq 0 ] || fail "cluster_sim.sh exited with $status"
grep -qx "cluster_sim: 1 of 4 slices failed (job $killed): 2" "$run.out" || fail "the killed slice 2 was not found failed"
grep -q "^  slice 2: no exit status" "$run.out" || fail "the killed slice's task is not told as killed"
grep -q "^resubmitted slices 2 as job [0-9]* (retry 1 of 2)$" "$run.out" || fail "slice 2 was not resubmitted"
same_report "$run/report"
# What the script asked of sbatch reached the tasks: two CPUs each, so two threads, the memory and
# the time limit (the controller still knows the job).
grep -q "players played on 2 threads" "$run/logs/slice-0.$killed.out" || fail "a task did not play on its 2 CPUs"
job_info=$(scontrol show job "${killed}_0")
for want in "MinMemoryNode=256M" "TimeLimit=00:10:00" "NumCPUs=2" "ArrayTaskId=0"; do
  [[ $job_info == *"$want"* ]] || fail "the job does not have $want: $job_info"
done

# 2. Submitted without waiting and no retries: the killed slice is named and no report is written;
# --resume resubmits it, and three slices make the same report as four and as one.
run=$work/run2
"$cluster_sim" --slices 3 --out "$run" --tigerhunt "$sim" --no-wait --retries 0 -- "${settings[@]}" \
  >"$run.out" 2>"$run.err.out" || fail "cluster_sim.sh --no-wait failed"
grep -qx "when it ends: scripts/cluster_sim.sh --resume $run   (resubmits what failed, merges)" "$run.err.out" ||
  fail "--no-wait does not say how to go on"
job=$(tail -n 1 "$run.out")
[[ $job =~ ^[0-9]+$ ]] || fail "--no-wait did not end with the job's id: $job"
killed=$(kill_slice_while_it_plays "$run" 1) || fail "slice 1 of the second run never played"
[ "$killed" = "$job" ] || fail "the job's id is $job, the script said it submitted $killed"
status=0
"$cluster_sim" --resume "$run" --retries 0 --poll 0.2 --timeout 150 >"$run.resume.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "with no retries left, --resume exited with $status, not 1"
grep -qx "cluster_sim: slices 1 failed after 1 try; no report written." "$run.resume.out" ||
  fail "the failed slice is not named"
[ ! -e "$run/report" ] || fail "a report was written without slice 1"
"$cluster_sim" --resume "$run" --poll 0.2 --timeout 150 >"$run.resume2.out" 2>&1 || fail "the second --resume failed"
grep -q "^resubmitted slices 1 as job" "$run.resume2.out" || fail "--resume did not resubmit slice 1"
same_report "$run/report"

# Stopped by their process ids, the daemons leave nothing of the cluster running.
stop_cluster
left=$(cluster_processes)
[ -z "$left" ] || fail "processes of the cluster are still running: $(ps -o pid=,args= -p "${left//$'\n'/,}" || true)"
echo "ok: the cluster's merged report is the single run's, a killed slice is resubmitted, and the cluster stops"
