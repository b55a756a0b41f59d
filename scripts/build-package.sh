#!/usr/bin/env bash
# Builds the Debian package from the working tree with dpkg-buildpackage, as debian/rules says,
# and leaves it in the build folder: corvanel_<version>_<arch>.deb, its corvanel-dbgsym package,
# the .buildinfo and the .changes.
# Usage: scripts/build-package.sh [build-folder]   (build/ by default; `make package` runs it)
# The Build-Depends that are missing are installed first (scripts/install-deps.sh package). The
# sources are copied to build-folder/package-source, less .git, links and every build folder (any
# folder with a CMake cache, and the one that holds build-folder), so that the tree stays clean;
# dpkg-buildpackage writes its results into the folder above the sources, the build folder.
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES are passed in (nocheck leaves out the tests and what
# only they need); JOBS=N compiles N files at once.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$source/build}")
copy=$output/package-source

# Profiles are separated by blanks; nocheck is added once, where the options ask for it.
profiles=${DEB_BUILD_PROFILES:-}
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) case " $profiles " in *" nocheck "*) ;; *) profiles="${profiles:+$profiles }nocheck" ;; esac ;;
esac
export DEB_BUILD_PROFILES=$profiles
# JOBS gives the number of files compiled at once, unless the options name one.
if [ -n "${JOBS:-}" ]; then
  case " ${DEB_BUILD_OPTIONS:-} " in
    *" parallel="*) ;;
    *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$JOBS" ;;
  esac
fi

"$source/scripts/install-deps.sh" package

# What an earlier build left goes first, so that a failed build leaves no package behind.
rm -rf "$copy"
mkdir -p "$copy"
rm -f "$output"/corvanel_*.{deb,buildinfo,changes} "$output"/corvanel-dbgsym_*.deb
for entry in "$source"/* "$source"/.[!.]*; do
  [ -e "$entry" ] || continue
  case "$output/" in "$(realpath "$entry")/"*) continue ;; esac
  if [ "${entry##*/}" = .git ] || [ -L "$entry" ] || [ -e "$entry/CMakeCache.txt" ]; then
    continue
  fi
  cp -a "$entry" "$copy/"
done

# Not steered by a make that runs this one (its command-line variables and job server).
(cd "$copy" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL dpkg-buildpackage -us -uc -b)
rm -rf "$copy"
ls -l "$output"/corvanel_*.{deb,buildinfo,changes} "$output"/corvanel-dbgsym_*.deb
