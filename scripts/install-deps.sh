#!/usr/bin/env bash
# Installs the Debian packages Corvanel needs to build, run and test, but only those missing.
# Usage: scripts/install-deps.sh [build|package|test]   (package: what `make package` builds with,
# the Build-Depends of debian/control as `apt-get build-dep ./` finds them, for the build profiles
# in DEB_BUILD_PROFILES; test adds those, and the X server, window managers, fonts, the locale
# sources, the toolkit themes and engines, the desktop settings manager and the cursor themes the
# tests run under)
# Works on Debian 12, 13 and unstable: no package is named by one release's version of a tool;
# such names (clang's runtime libraries) are found from what the release installed.
set -euo pipefail

packages=(g++ make cmake pkg-config libgtk2.0-dev libx11-dev dpkg-dev)
# Packages that newer releases dropped: installed where the release still has them. The tests of
# what they bring say so and skip where it is absent.
optional=()
if [ "${1:-build}" = test ]; then
  packages+=(libgtest-dev xvfb openbox libxtst-dev libxfixes-dev fonts-dejavu-core x11-utils valgrind desktop-file-utils libxdamage-dev strace clang lintian man-db appstream
    clang-format clang-tidy python3
    dbus-daemon at-spi2-core libatk-adaptor libgail-common libatspi2.0-dev
    locales gtk2-engines gtk2-engines-pixbuf gnome-themes-extra arc-theme greybird-gtk-theme
    xsettingsd adwaita-icon-theme dmz-cursor-theme xcursor-themes)
  # A theme engine, and the other window managers the commands are tested under.
  optional+=(gtk2-engines-murrine metacity xfwm4)
fi

as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")
updated=false
update_lists() {
  $updated && return
  "${as_root[@]}" apt-get update -qq
  updated=true
}

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]
}

# Installs those of the named packages that are not installed yet.
install_missing() {
  local missing=()
  for p in "$@"; do
    installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing missing packages: ${missing[*]}"
  update_lists
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}"
}

install_missing "${packages[@]}"
[ "${1:-build}" = build ] && exit 0

# The Build-Depends (and build-essential), read from debian/control; the package tests build the
# package too.
cd "$(dirname "$0")/.."
if ! unmet=$(dpkg-checkbuilddeps 2>&1); then
  echo "Installing missing Build-Depends: ${unmet##*dependencies: }"
  update_lists
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 build-dep -y -qq --no-install-recommends \
    ${DEB_BUILD_PROFILES:+--build-profiles="${DEB_BUILD_PROFILES// /,}"} ./
fi
[ "${1:-build}" = test ] || exit 0

# The sanitizers' and libFuzzer's runtime libraries, and the symbolizer that names the frames of
# their reports, packaged under clang's major version.
clang_major=$(clang -dumpversion | cut -d. -f1)
install_missing "libclang-rt-$clang_major-dev" "llvm-$clang_major"

for p in "${optional[@]}"; do
  installed "$p" && continue
  update_lists
  if apt-cache show "$p" >/dev/null 2>&1; then
    install_missing "$p"
  else
    echo "Not in this release: $p (the tests that need it skip and say why)"
  fi
done
