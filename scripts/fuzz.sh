#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build-fuzz/) and runs each for a bounded time,
# as many at once as there are cores. Each starts from its committed seeds (fuzz/seeds/TARGET/:
# the form descriptions as written and as the program embeds them, the pictures, the image list,
# the icon's and the pointer's images) and from the corpus earlier runs grew, which it grows in
# turn: the inputs that reach code none before it reached are added to it. That corpus is a
# cache (FUZZ_CORPUS, default ~/.cache/corvanel/fuzz/TARGET): without it a run starts from the
# seeds alone. Fails on any crash, hang, leak or sanitizer report, whatever the corpus; the input
# that caused it is kept in build-fuzz/findings/. With --build-only it stops after the build.
# Usage: scripts/fuzz.sh [--build-only | seconds per target, default 60] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-fuzz}
jobs=${JOBS:-$(nproc)}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(description bitmap image_list icon)

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
[ "$seconds" = --build-only ] && exit 0

corpus=${FUZZ_CORPUS:-${XDG_CACHE_HOME:-$HOME/.cache}/corvanel/fuzz}
for target in "${targets[@]}"; do mkdir -p "$corpus/$target"; done
mkdir -p "$build/findings"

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
  # New inputs go to the first folder named, the grown corpus; the seeds are only read.
  "$build/fuzz_$target" "$corpus/$target" "fuzz/seeds/$target" "${dictionary[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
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
