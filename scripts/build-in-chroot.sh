#!/usr/bin/env bash
# Builds the binary packages in a fresh Debian 12 chroot that holds nothing but build-essential and
# the Build-Depends, made with mmdebstrap from the archive: the build succeeds there only if
# debian/control names everything the build and its tests need.
# Usage: scripts/build-in-chroot.sh [output-folder]     (default: build/chroot)
# The committed sources are built (git archive HEAD), as a clean clone has them. DEB_BUILD_OPTIONS
# and DEB_BUILD_PROFILES are passed in (nocheck leaves out the tests and what only they need).
# Needs root, mmdebstrap and the Debian archive; a few minutes for the chroot, then the build.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$source/build/chroot}")
mirror=${MIRROR:-http://deb.debian.org/debian}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corvanel"
git -C "$source" archive --format=tar HEAD | tar -x -C "$work/corvanel"
mkdir -p "$output"

profiles=${DEB_BUILD_PROFILES:-}
case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) profiles="${profiles:+$profiles,}nocheck" ;; esac
build_environment="DEB_BUILD_OPTIONS='${DEB_BUILD_OPTIONS:-}' DEB_BUILD_PROFILES='$profiles'"

# The buildd variant: the essential packages and build-essential. The hooks run in order: the
# sources go in, apt installs the Build-Depends as apt-get build-dep reads them from
# debian/control, the packages are built, and what the build wrote next to the sources comes out.
mmdebstrap --variant=buildd --format=null \
  --customize-hook='mkdir -p "$1/build/corvanel"' \
  --customize-hook="sync-in '$work/corvanel' /build/corvanel" \
  --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get build-dep --yes --no-install-recommends ${profiles:+--build-profiles=$profiles} /build/corvanel" \
  --customize-hook="chroot \"\$1\" sh -c \"cd /build/corvanel && $build_environment dpkg-buildpackage -us -uc -b\"" \
  --customize-hook='rm -rf "$1/build/corvanel"' \
  --customize-hook="sync-out /build '$output'" \
  bookworm /dev/null "deb $mirror bookworm main"
ls -l "$output"
