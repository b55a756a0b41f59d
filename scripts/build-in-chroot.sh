#!/usr/bin/env bash
# Builds the source and binary packages in a fresh chroot of a Debian release that holds nothing
# but build-essential and the Build-Depends, made with mmdebstrap from the archive: the build
# succeeds there only if debian/control names everything the build and its tests need. Then
# lintian of that release checks the packages there, pedantic, and fails on any error or warning.
# Usage: scripts/build-in-chroot.sh [--suite SUITE] [output-folder]
#   SUITE: bookworm (Debian 12, the default), trixie (Debian 13) or sid (unstable)
#   output-folder: build/chroot-SUITE by default; the packages, and lintian's report lintian.txt
# The committed sources are built (git archive HEAD), as a clean clone has them. DEB_BUILD_OPTIONS
# and DEB_BUILD_PROFILES are passed in (nocheck leaves out the tests and what only they need).
# Needs root, mmdebstrap and the Debian archive; a few minutes for the chroot, then the build.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
if [ "${1:-}" = --suite ]; then
  suite=${2:?--suite needs a release: bookworm, trixie or sid}
  shift 2
fi
case "$suite" in
  bookworm | trixie | sid) ;;
  *) echo "unknown release $suite: bookworm, trixie or sid" >&2; exit 2 ;;
esac
output=$(realpath -m "${1:-$source/build/chroot-$suite}")
mirror=${MIRROR:-http://deb.debian.org/debian}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corvanel"
git -C "$source" archive --format=tar HEAD | tar -x -C "$work/corvanel"
mkdir -p "$output"
rm -f "$output/lintian.txt" "$output/lintian.status"

profiles=${DEB_BUILD_PROFILES:-}
# Profiles are separated by blanks; nocheck is added once, where the options ask for it.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) case " $profiles " in *" nocheck "*) ;; *) profiles="${profiles:+$profiles }nocheck" ;; esac ;;
esac
build_environment="DEB_BUILD_OPTIONS='${DEB_BUILD_OPTIONS:-}' DEB_BUILD_PROFILES='$profiles'"

# The buildd variant: the essential packages and build-essential. The hooks run in order: the
# sources go in, apt installs the Build-Depends as apt-get build-dep reads them from
# debian/control, the packages are built, lintian comes in only then (so that the build cannot
# lean on what it brings) and checks them, and what the build wrote next to the sources comes out.
# (Not --show-overrides: the lintian of Debian 12 then fails on the overridden tags too.)
# A snapshot of the archive may be older than its Release files' Valid-Until: their dates are
# not checked.
mmdebstrap --variant=buildd --format=null \
  --aptopt='Acquire::Check-Valid-Until "false"' \
  --customize-hook='mkdir -p "$1/build/corvanel"' \
  --customize-hook="sync-in '$work/corvanel' /build/corvanel" \
  --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get build-dep --yes --no-install-recommends ${profiles:+--build-profiles=$profiles} /build/corvanel" \
  --customize-hook="chroot \"\$1\" sh -c \"cd /build/corvanel && $build_environment dpkg-buildpackage -us -uc\"" \
  --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install --yes --no-install-recommends lintian' \
  --customize-hook='chroot "$1" sh -c "cd /build && { lintian --version; lintian --pedantic --display-info --fail-on error,warning *.changes; echo \$? >lintian.status; } >lintian.txt 2>&1"' \
  --customize-hook='rm -rf "$1/build/corvanel"' \
  --customize-hook="sync-out /build '$output'" \
  "$suite" /dev/null "deb $mirror $suite main"
ls -l "$output"
cat "$output/lintian.txt"
exit "$(cat "$output/lintian.status")"
