#!/usr/bin/env bash
# Compiles the code that reads the faulting instruction from a signal context
# (components/runtime/faulting_instruction.cpp) for every processor Debian builds for: the release
# architectures and loong64. Each is compiled with clang for that target against the C library
# headers of Debian's cross packages (libc6-dev-<arch>-cross), warnings as errors, so that a
# register named wrongly, or a processor that falls to the branch for unknown ones, fails here
# rather than on that architecture's build machine. Nothing is linked or run.
#
# Where the machine's clang knows LoongArch and its release has libc6-dev-loong64-cross (Debian 13
# and later), loong64 is compiled like the others. Debian 12 has neither that package nor a
# default clang that knows LoongArch, but it has clang-19, which does: loong64 is compiled by it
# against the headers of Debian 13's libc6-dev-loong64-cross and linux-libc-dev-loong64-cross,
# downloaded once by apt-get with a list of that release's own, unpacked, and kept in a folder
# that later runs reuse. No Debian 13 root is made, nothing of it installed.
# Needs root to install what is missing.
# Usage: scripts/check-fault-arches.sh [folder for loong64's headers]
#        (default ~/.cache/corvanel/loong64-headers, made only where it is needed)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
loong64_headers=$(realpath -m "${1:-${XDG_CACHE_HOME:-$HOME/.cache}/corvanel/loong64-headers}")
mirror=${MIRROR:-http://deb.debian.org/debian}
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The compiler and the C library headers for loong64.
loong64_clang=clang
if clang --print-targets | grep -qw loongarch64 &&
  { installed libc6-dev-loong64-cross || apt-cache show libc6-dev-loong64-cross >/dev/null 2>&1; }; then
  install_missing libc6-dev-loong64-cross
  loong64_include=/usr/loongarch64-linux-gnu/include
else
  install_missing clang-19
  loong64_clang=clang-19
  loong64_include=$loong64_headers
  # Unpacked beside its place and moved there once complete, so that an interrupted run is not
  # reused. apt-get keeps that release's lists, caches and downloads in a folder of its own,
  # apart from the machine's.
  if [ ! -d "$loong64_headers" ]; then
    download=$work/download
    mkdir -p "$download/lists/partial" "$download/cache" "$download/parts"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" \
      >"$download/sources.list"
    apt=(apt-get -qq -o APT::Sandbox::User=root -o Dir::Etc::SourceList="$download/sources.list"
      -o Dir::Etc::SourceParts="$download/parts" -o Dir::State::Lists="$download/lists"
      -o Dir::Cache="$download/cache")
    "${apt[@]}" update
    (cd "$download" && "${apt[@]}" download libc6-dev-loong64-cross linux-libc-dev-loong64-cross)
    for package in "$download"/*.deb; do dpkg-deb -x "$package" "$download/unpacked"; done
    # Only the headers are kept: the libraries beside them are never linked here.
    rm -rf "$loong64_headers.new"
    mkdir -p "$(dirname "$loong64_headers")"
    cp -r "$download/unpacked/usr/loongarch64-linux-gnu/include" "$loong64_headers.new"
    mv "$loong64_headers.new" "$loong64_headers"
  fi
fi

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
  compiler=clang
  headers=/usr/$triple/include
  [ "$arch" = "$native" ] && headers=$native_headers:/usr/include
  if [ "$arch" = loong64 ]; then
    compiler=$loong64_clang
    headers=$loong64_include
  fi
  if compile "$compiler" "$triple" "$headers" "$source" "$work/shim"; then
    echo "faulting instruction: $arch compiled"
  else
    failed+=("$arch")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "faulting instruction: does not compile for ${failed[*]}"
  exit 1
fi
