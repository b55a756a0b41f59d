#!/usr/bin/env bash
# clang-tidy (.clang-tidy) on the program's C++ files that changed since they left `main` (the merge
# base), or on every file when there is no such branch (a clone of main itself checks all). Needs
# the build's compile_commands.json (make build). Fails on any finding.
# Usage: scripts/tidy.sh [base revision]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
database=$build/compile_commands.json
[ -f "$database" ] || { echo "No $database: run make build first"; exit 1; }

base=${1:-}
if [ -z "$base" ] && git rev-parse --verify -q main >/dev/null && [ "$(git rev-parse HEAD)" != "$(git rev-parse main)" ]; then
  base=$(git merge-base HEAD main)
fi
if [ -n "$base" ]; then
  # A changed header is checked through the sources beside it.
  mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h' |
    sed 's/\.h$/.cpp/' | sort -u)
else
  mapfile -t changed < <(git ls-files '*.cpp')
fi

# Only what the build compiles has its flags in the database (not the benchmark's or the fuzz
# project's files).
files=()
for file in "${changed[@]}"; do
  [ -f "$file" ] && grep -qF "\"file\": \"$PWD/$file\"" "$database" && files+=("$file")
done
if [ ${#files[@]} -eq 0 ]; then
  echo "clang-tidy: no changed C++ file to check"
  exit 0
fi
echo "clang-tidy on ${#files[@]} files"
printf '%s\n' "${files[@]}" | xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy -p "$build" --quiet
