#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build-fuzz/) and runs each for a bounded time,
# as many at once as there are cores, seeded with the committed form description and pictures.
# Fails on any crash, hang, leak or sanitizer report; the input that caused it is kept in
# build-fuzz/findings/. With --build-only it stops after the build.
# Usage: scripts/fuzz.sh [--build-only | seconds per target, default 60] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build-fuzz}
jobs=${JOBS:-$(nproc)}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(description bitmap image_list icon)

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
[ "$seconds" = --build-only ] && exit 0

# Fresh seeds every run: what a run finds is judged, not carried into the next one.
corpus=$build/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{description,bitmap,image_list,icon} "$build/findings"
# The main form as the program embeds it (pictures joined in as binary), and as written.
cmake -DINPUT="$root/ui/main/frmMain.form" -DOUTPUT="$root/$corpus/description/frmMain.joined" \
  -DROOT="$root" -P cmake/JoinDescription.cmake
cp ui/main/frmMain.form "$corpus/description/frmMain.form"
cp tests/fixtures/*.form "$corpus/description/"
for picture in resources/glyphs/*.bmp resources/menu/*.bmp; do
  cp "$picture" "$corpus/bitmap/"
  # The same picture as a glyph payload: its length as u32 little-endian, then the file.
  size=$(stat -c %s "$picture")
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size & 255)) $((size >> 8 & 255)) \
    $((size >> 16 & 255)) $((size >> 24 & 255)))" >"$corpus/bitmap/payload-$(basename "$picture")"
  cat "$picture" >>"$corpus/bitmap/payload-$(basename "$picture")"
done
cp resources/*.li "$corpus/image_list/"
cp resources/icon/mainicon.group resources/icon/image-*.bin resources/cursors/*.bin "$corpus/icon/"

# Frames of a report are named by the symbolizer of the installed clang's release, which newer
# releases put on no search path.
symbolizer=$(dirname "$(readlink -f "$(command -v clang)")")/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer

# One target per core; each one's output is shown once it ends.
fuzz() {
  local target=$1
  # -timeout: one input running this long is a hang. Leak detection stays on: these readers are
  # pure code, and whatever they allocate they must give back.
  local dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  "$build/fuzz_$target" "$corpus/$target" "${dictionary[@]}" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" >"$build/$target.log" 2>&1
}
declare -A running=()
failed=()
finish_one() {
  local pid
  local status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local target=${running[$pid]}
  unset "running[$pid]"
  echo "=== fuzz_$target for ${seconds} s"
  cat "$build/$target.log"
  [ "$status" -eq 0 ] || failed+=("$target")
}
for target in "${targets[@]}"; do
  [ ${#running[@]} -lt "$jobs" ] || finish_one
  fuzz "$target" &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do
  finish_one
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found failures in: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
echo "Fuzzing found nothing in: ${targets[*]}"
