#!/usr/bin/env bash
# Builds and tests Corvanel in a fresh root file system of a Debian release, as a newcomer on a
# minimal installation of it does: the root (mmdebstrap's minbase: the essential packages and apt)
# gets git and make as README says, clones the committed sources and runs `make test`, which
# installs the rest, builds, and runs every test under a private X server inside the root. With
# --ci it runs the whole of CI (.ci/run) there instead: formatting, clang-tidy, the sanitized and
# fuzzing runs and the architectures' compiles with that release's tools.
# Usage: scripts/test-in-root.sh [--ci] bookworm|trixie|sid [root folder]
#        (default /var/tmp/corvanel-<release>; made anew each time, kept afterwards to look into:
#        chroot into it, the clone is /root/corvanel). JOBS sets the build's and tests' job count.
# Needs root, mmdebstrap and the Debian archive; the output goes to the terminal and to
# <root folder>.log. Exits with make test's (or CI's) status.
set -euo pipefail
command='make test JOBS="$JOBS"'
if [ "${1:-}" = --ci ]; then
  command='CI=true bash .ci/run'
  shift
fi
release=${1:?usage: scripts/test-in-root.sh [--ci] bookworm|trixie|sid [root folder]}
source=$(cd "$(dirname "$0")/.." && pwd)
root=$(realpath -m "${2:-/var/tmp/corvanel-$release}")
mirror=${MIRROR:-http://deb.debian.org/debian}
jobs=${JOBS:-$(nproc)}

source "$(dirname "$0")/bind-mounts.sh"

# A root left by an earlier run is taken apart only once nothing is mounted in it any more.
if [ -e "$root" ]; then
  if grep -q " $root/" /proc/mounts; then
    echo "Something is still mounted inside $root: not removing it" >&2
    exit 1
  fi
  rm -rf "$root"
fi
# The archive's signed lists of the unstable release are valid for a week only; a machine whose
# clock runs ahead would refuse them.
mmdebstrap --variant=minbase --aptopt='Acquire::Check-Valid-Until "false"' \
  "$release" "$root" "deb $mirror $release main"

# The committed sources, as a clone of the repository has them.
git -C "$source" bundle create "$root/root/corvanel.bundle" HEAD
# Name resolution for apt inside the root; no service a package installs starts there.
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

bind /proc "$root/proc"
bind /sys "$root/sys"
bind /dev "$root/dev"
bind /dev/pts "$root/dev/pts"
bind /dev/shm "$root/dev/shm"

set +e
chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root TERM="${TERM:-dumb}" JOBS="$jobs" sh -c '
    set -e
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git make
    cd /root
    git -c advice.detachedHead=false clone -q corvanel.bundle corvanel
    cd corvanel
    git log -1 --format="Testing %h %s"
    '"$command" 2>&1 | tee "$root.log"
status=${PIPESTATUS[0]}
set -e
echo "$command in a fresh $release root: exit status $status (log: $root.log)"
exit "$status"
