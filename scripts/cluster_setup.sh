#!/usr/bin/env bash
# Installs, when they are missing, Debian's packages of a one-node Slurm cluster: the controller,
# the node's daemon, the commands and MUNGE. tests/app/sim_cluster_test.sh starts its own daemons
# from them, so the packages' services are kept from starting while they install (a policy-rc.d
# that says no, unless the machine already has one).
set -euo pipefail

cluster_packages=(slurmctld slurmd slurm-client munge)
. "$(dirname "$0")/lib/packages.sh"

missing=0
for p in "${cluster_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing=1
done
[ "$missing" -eq 0 ] && exit 0

policy=/usr/sbin/policy-rc.d
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Written by the set-up while it installs the Slurm packages.\nexit 101\n' |
    "${sudo_cmd[@]}" tee "$policy" >/dev/null
  "${sudo_cmd[@]}" chmod 755 "$policy"
  trap '"${sudo_cmd[@]}" rm -f "$policy"' EXIT
fi
install_missing -- "${cluster_packages[@]}"
