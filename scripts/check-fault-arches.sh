#!/usr/bin/env bash
# Compiles the code that reads the faulting instruction from a signal context
# (components/runtime/faulting_instruction.cpp) for every processor Debian builds for: the release
# architectures and loong64. Each is compiled with clang for that target against the C library
# headers of Debian's cross packages (libc6-dev-<arch>-cross), warnings as errors, so that a
# register named wrongly, or a processor that falls to the branch for unknown ones, fails here
# rather than on that architecture's build machine. Nothing is linked or run.
#
# Where the machine's clang knows LoongArch and its release has libc6-dev-loong64-cross (Debian 13
# and later), loong64 is compiled like the others. On Debian 12, whose clang predates LoongArch and
# which has no loong64 packages, loong64 is compiled by the clang of a Debian 13 root made once
# with mmdebstrap and kept (about 570 MB, two minutes to make; seconds to use afterwards).
# Needs root to install what is missing and to make and enter that root.
# Usage: scripts/check-fault-arches.sh [root directory for loong64]
#        (default /var/tmp/corvanel-loong64-clang, made only where it is needed)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
loong64_root=$(realpath -m "${1:-/var/tmp/corvanel-loong64-clang}")
file=components/runtime/faulting_instruction.cpp

# Debian architecture, and the target triple of its C library's headers.
arches=(
  amd64:x86_64-linux-gnu
  arm64:aarch64-linux-gnu
  armel:arm-linux-gnueabi
  armhf:arm-linux-gnueabihf
  i386:i686-linux-gnu
  mips64el:mips64el-linux-gnuabi64
  ppc64el:powerpc64le-linux-gnu
  riscv64:riscv64-linux-gnu
  s390x:s390x-linux-gnu
  loong64:loongarch64-linux-gnu
)

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]
}
install_missing() {
  local missing=()
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
}

# This machine's own architecture is compiled against its own C library headers. Its cross
# package is not installed: the host compiler searches /usr/<triple>/include where it exists, so
# that package would change what every later native build of the machine compiles against.
native=$(dpkg --print-architecture)
native_headers=/usr/include/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages=(clang)
for entry in "${arches[@]}"; do
  arch=${entry%%:*}
  [ "$arch" = loong64 ] || [ "$arch" = "$native" ] || packages+=("libc6-dev-$arch-cross")
done
install_missing "${packages[@]}"

loong64_here=false
if clang --print-targets | grep -qw loongarch64 &&
  { installed libc6-dev-loong64-cross || apt-cache show libc6-dev-loong64-cross >/dev/null 2>&1; }; then
  install_missing libc6-dev-loong64-cross
  loong64_here=true
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The file includes one header of the C++ library, <cstdint>, whose build for each target is not
# installed: it stands here for that header, over the C library's own.
mkdir -p "$work/shim"
cat >"$work/shim/cstdint" <<'EOF'
#include <stdint.h>
namespace std {
using ::uintptr_t;
}
EOF

# compile <clang> <target triple> <headers folders, colon-separated> <source folder> <shim folder>
compile() {
  local resource folder
  local headers=()
  resource=$("$1" -print-resource-dir)
  IFS=: read -ra folders <<<"$3"
  for folder in "${folders[@]}"; do headers+=(-isystem "$folder"); done
  "$1" --target="$2" -std=c++20 -x c++ -Wall -Wextra -Werror -O2 -nostdinc \
    -isystem "$5" -isystem "$resource/include" "${headers[@]}" -I "$4" \
    -c "$4/$file" -o /dev/null
}

failed=()
for entry in "${arches[@]}"; do
  arch=${entry%%:*}
  triple=${entry#*:}
  if [ "$arch" = loong64 ] && [ "$loong64_here" = false ]; then
    continue
  fi
  headers=/usr/$triple/include
  [ "$arch" = "$native" ] && headers=$native_headers:/usr/include
  if compile clang "$triple" "$headers" "$source" "$work/shim"; then
    echo "faulting instruction: $arch compiled"
  else
    failed+=("$arch")
  fi
done

if [ "$loong64_here" = false ]; then
  # Made beside its place and moved there once complete, so that an interrupted run is not reused.
  if [ ! -d "$loong64_root" ]; then
    install_missing mmdebstrap
    rm -rf "$loong64_root.new"
    mmdebstrap --variant=apt --include=clang,libc6-dev-loong64-cross trixie \
      "$loong64_root.new" >/dev/null
    mv "$loong64_root.new" "$loong64_root"
  fi
  inside=$(mktemp -d "$loong64_root/tmp/fault-arches.XXXXXX")
  trap 'rm -rf "$work" "$inside"' EXIT
  mkdir -p "$inside/src/$(dirname "$file")"
  cp "$source/$file" "$source/${file%.cpp}.h" "$inside/src/$(dirname "$file")/"
  cp -r "$work/shim" "$inside/shim"
  at=${inside#"$loong64_root"}
  if chroot "$loong64_root" bash -c "$(declare -f compile); file=$file; compile clang \
      loongarch64-linux-gnu /usr/loongarch64-linux-gnu/include $at/src $at/shim"; then
    echo "faulting instruction: loong64 compiled (by the clang of $loong64_root)"
  else
    failed+=(loong64)
  fi
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "faulting instruction: does not compile for ${failed[*]}"
  exit 1
fi
