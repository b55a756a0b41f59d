#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build-fuzz/) and runs each for a bounded time,
# seeded with the committed form description and pictures. Fails on any crash, hang, leak or
# sanitizer report; the input that caused it is kept in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(description bitmap image_list icon)

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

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
cp resources/icon/mainicon.group resources/icon/image-*.bin "$corpus/icon/"

failed=()
for target in "${targets[@]}"; do
  echo "=== fuzz_$target for ${seconds} s"
  # -timeout: one input running this long is a hang. Leak detection stays on: these readers are
  # pure code, and whatever they allocate they must give back.
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  if ! "$build/fuzz_$target" "$corpus/$target" "${dictionary[@]}" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-"; then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found failures in: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
echo "Fuzzing found nothing in: ${targets[*]}"
