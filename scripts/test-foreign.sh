#!/usr/bin/env bash
# Builds Corvanel for another processor and runs its unit tests, its in-process GUI tests and the
# end-to-end tests of the failure report there: compiled with Debian's cross compiler, warnings as
# errors, against a root file system of that architecture (made once with mmdebstrap and
# kept), the tests run inside that root (chroot), under a private X server and window manager of
# this machine. Programs this machine's processor cannot run go through qemu-user-static,
# registered with binfmt_misc.
# Needs root. Not part of CI: making a root downloads about 300 MB, and under emulation the tests
# take many times their usual time.
# Usage: scripts/test-foreign.sh i386|arm64 [root directory] [more ctest arguments]
#        (the root defaults to /var/tmp/corvanel-<arch>; the build goes to build/ inside it)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-}
# The cross compiler's prefix and package, the root's library folder, the processor's name, and
# the ELF header (with its mask) by which binfmt_misc knows the architecture's programs.
case "$arch" in
i386)
  compiler=i686-linux-gnu
  multiarch=i386-linux-gnu
  processor=i686
  qemu=i386
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  ;;
arm64)
  compiler=aarch64-linux-gnu
  multiarch=aarch64-linux-gnu
  processor=aarch64
  qemu=aarch64
  magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  ;;
*)
  echo "Usage: $0 i386|arm64 [root directory] [more ctest arguments]" >&2
  exit 2
  ;;
esac
shift
root=$(realpath -m "${1:-/var/tmp/corvanel-$arch}")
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

install_missing mmdebstrap arch-test "g++-$compiler" cmake make pkg-config xvfb openbox \
  libglib2.0-dev-bin

# The architecture's programs must run here, natively or emulated.
if ! arch-test "$arch" >/dev/null 2>&1; then
  install_missing qemu-user-static
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  if [ ! -e "/proc/sys/fs/binfmt_misc/qemu-$qemu" ]; then
    # F: the interpreter is opened now, so that it also serves inside the chroot.
    echo ":qemu-$qemu:M::$magic:$mask:/usr/bin/qemu-$qemu-static:F" \
      >/proc/sys/fs/binfmt_misc/register
  fi
  arch-test "$arch"
fi

# Made beside its place and moved there once complete, so that an interrupted run is not reused.
# Of this machine's release, with the C++ library of the cross compiler's version.
if [ ! -d "$root" ]; then
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  compiler_major=$("$compiler-g++" -dumpversion | cut -d. -f1)
  rm -rf "$root.new"
  mmdebstrap --arch="$arch" --variant=apt \
    --include=libstdc++-"$compiler_major"-dev,libgtk2.0-dev,libx11-dev,libgtest-dev,libxtst-dev,libxfixes-dev,libxdamage-dev,libatspi2.0-dev,libgail-common,libatk-adaptor,at-spi2-core,dbus-daemon,fonts-dejavu-core,locales,x11-utils \
    "$release" "$root.new"
  mv "$root.new" "$root"
fi
# Paths as the build writes them (into test programs, for instance) hold inside the root too.
mkdir -p "$root$(dirname "$root")"
[ -e "$root$root" ] || ln -s / "$root$root"

source "$(dirname "$0")/bind-mounts.sh"
# The X server is reached through its abstract socket, which a chroot does not hide.
bind "$source" "$root/src"
bind /proc "$root/proc"
bind /dev "$root/dev"

export CORVANEL_FOREIGN_ROOT="$root" CORVANEL_FOREIGN_COMPILER="$compiler"
export CORVANEL_FOREIGN_MULTIARCH="$multiarch" CORVANEL_FOREIGN_PROCESSOR="$processor"
build="$root/build"
cmake -S "$root/src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/src/cmake/Toolchain-foreign.cmake"
cmake --build "$build" -j "$jobs"
# The unit and in-process GUI tests, and the failure reports (processor faults among them) as
# a person meets them.
"$source/scripts/with-x.sh" sh -c 'build=$1; shift
  ctest --test-dir "$build" --output-on-failure -L "unit|gui" "$@" &&
    ctest --test-dir "$build" --output-on-failure -L e2e -R "^FailureReport\." "$@"' sh "$build" "$@"
