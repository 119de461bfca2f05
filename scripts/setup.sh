#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, when it is missing.
set -euo pipefail

packages=(g++ clang clang-format libclang-rt-14-dev cmake ninja-build pkg-config libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libstb-dev fonts-dejavu-core libgl1-mesa-dri libegl-mesa0
  dpkg-dev appstream desktop-file-utils)
. "$(dirname "$0")/lib/packages.sh"
install_missing -- "${packages[@]}"
# The test that reads the README's Kubernetes manifest.
install_missing -- python3-yaml
# The Slurm cluster that one test starts (that test is skipped when they cannot be installed).
"$(dirname "$0")/cluster_setup.sh" || echo "setup: the Slurm packages could not be installed; the cluster test will be skipped" >&2
