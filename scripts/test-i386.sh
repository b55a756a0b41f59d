#!/usr/bin/env bash
# Builds Corvanel for i386 and runs its unit tests, its in-process GUI tests and the end-to-end
# tests of the failure report there: compiled with Debian's i686 cross compiler against an i386
# root file system of this machine's Debian release (made once with mmdebstrap and kept), the tests
# run inside that root (chroot), under a private X server and window manager of this machine. A
# kernel without 32-bit support runs the i386 programs through qemu-user-static, registered with
# binfmt_misc.
# Needs root. Not part of CI: making the root downloads about 300 MB.
# Usage: scripts/test-i386.sh [root directory] [more ctest arguments]
#        (the root defaults to /var/tmp/corvanel-i386; the build goes to build/ inside it)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
root=$(realpath -m "${1:-/var/tmp/corvanel-i386}")
shift || true
jobs=${JOBS:-$(nproc)}

install_missing() {
  local missing=()
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" = "install ok installed" ] ||
      missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
}

install_missing mmdebstrap arch-test g++-i686-linux-gnu cmake make pkg-config xvfb openbox \
  libglib2.0-dev-bin

# i386 programs must run here, natively or emulated.
if ! arch-test i386 >/dev/null 2>&1; then
  install_missing qemu-user-static
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    # The ELF header of an i386 executable or shared object; F: the interpreter is opened now,
    # so that it also serves inside the chroot.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" >/proc/sys/fs/binfmt_misc/register
  fi
  arch-test i386
fi

# Made beside its place and moved there once complete, so that an interrupted run is not reused.
# Of this machine's release, with the C++ library of the cross compiler's version.
if [ ! -d "$root" ]; then
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  compiler_major=$(i686-linux-gnu-g++ -dumpversion | cut -d. -f1)
  rm -rf "$root.new"
  mmdebstrap --arch=i386 --variant=apt \
    --include=libstdc++-"$compiler_major"-dev,libgtk2.0-dev,libx11-dev,libgtest-dev,libxtst-dev,libxfixes-dev,libxdamage-dev,libatspi2.0-dev,libgail-common,libatk-adaptor,at-spi2-core,dbus-daemon,fonts-dejavu-core,locales,x11-utils \
    "$release" "$root.new"
  mv "$root.new" "$root"
fi
# Paths as the build writes them (into test programs, for instance) hold inside the root too.
mkdir -p "$root$(dirname "$root")"
[ -e "$root$root" ] || ln -s / "$root$root"

mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" || true; done
}
trap cleanup EXIT
bind() {
  mkdir -p "$2"
  mount --bind "$1" "$2"
  mounts+=("$2")
}
# The X server is reached through its abstract socket, which a chroot does not hide.
bind "$source" "$root/src"
bind /proc "$root/proc"
bind /dev "$root/dev"

export CORVANEL_I386_ROOT="$root"
build="$root/build"
cmake -S "$root/src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/src/cmake/Toolchain-i386.cmake"
cmake --build "$build" -j "$jobs"
# The unit and in-process GUI tests, and the failure reports (processor faults among them) as
# a person meets them.
"$source/scripts/with-x.sh" sh -c 'build=$1; shift
  ctest --test-dir "$build" --output-on-failure -L "unit|gui" "$@" &&
    ctest --test-dir "$build" --output-on-failure -L e2e -R "^FailureReport\." "$@"' sh "$build" "$@"
