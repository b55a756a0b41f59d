#!/usr/bin/env bash
# Installs the Debian packages Corvanel needs to build, run and test, but only those missing.
# Usage: scripts/install-deps.sh [build|test]   (test adds the X server, window manager, fonts,
# the locale sources, the toolkit themes and engines, the desktop settings manager and the cursor
# themes the tests run under)
set -euo pipefail

packages=(g++ make cmake pkg-config libgtk2.0-dev libx11-dev dpkg-dev file)
if [ "${1:-build}" = test ]; then
  packages+=(libgtest-dev xvfb openbox libxtst-dev libxfixes-dev fonts-dejavu-core x11-utils valgrind desktop-file-utils libxdamage-dev strace clang libclang-rt-14-dev lintian man-db appstream
    clang-format clang-tidy
    dbus-daemon at-spi2-core libatk-adaptor libgail-common libatspi2.0-dev
    locales gtk2-engines gtk2-engines-pixbuf gtk2-engines-murrine gnome-themes-extra arc-theme greybird-gtk-theme
    xsettingsd adwaita-icon-theme dmz-cursor-theme xcursor-themes)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
