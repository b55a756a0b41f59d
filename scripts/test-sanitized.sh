#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitized/) and
# runs the suite, unit, gui and end-to-end, under a private X server. The end-to-end tests start
# instrumented programs, so the sanitizers watch those too. Any report fails the run.
# With --build-only it stops after the build (CI builds it while other stages run).
# Usage: scripts/test-sanitized.sh [--build-only | more ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-sanitized}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_SANITIZE=ON
cmake --build "$build" -j "$jobs"
[ "${1:-}" = --build-only ] && exit 0

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# A report ends its process with SIGABRT: the tests compare exact exit statuses (0, 1, 217), and
# a signal is none of them, where the sanitizers' default exit status 1 is one a test expects.
# AddressSanitizer also writes its reports to files, so that one from a program whose status no
# test looks at still fails the run below. (GCC's runtime prints undefined behaviour on stderr
# whatever log_path says; the abort is what fails those.)
common="abort_on_error=1:print_stacktrace=1:log_path=$reports/report"
# Frames are named by the symbolizer of the installed clang's release, which newer releases put
# on no search path.
symbolizer=$(dirname "$(readlink -f "$(command -v clang)")")/llvm-symbolizer
[ -x "$symbolizer" ] && common="$common:external_symbolizer_path=$symbolizer"
# Leaks are not judged here: GTK, GLib, Pango and fontconfig keep their one-time allocations
# until exit on purpose, and suppressing those by library would hide our leaks made through
# them. Leaks are the memcheck session's to find (valgrind, tests/e2e/test_memcheck.cpp).
export ASAN_OPTIONS="$common:detect_leaks=0:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="$common:halt_on_error=1"

# The installation and package tests judge what is shipped: the release build, its hardening (this
# build leaves out _FORTIFY_SOURCE, cmake/Hardening.cmake) and a package that builds reproducibly.
# This build has none of them (tests/CMakeLists.txt). The few tests that cannot run under the
# sanitizers skip themselves in this build, each saying why (tests/common/sanitized_build.h).

status=0
scripts/with-x.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" ||
  status=$?
# Each test that skipped itself, with its reason, which ctest's summary leaves out.
log=$build/Testing/Temporary/LastTest.log
[ ! -f "$log" ] || awk '/: Skipped$/ { getline reason; getline name
  sub(/^\[  SKIPPED \] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
  print "skipped " name ": " reason }' "$log"

if compgen -G "$reports/report*" >/dev/null; then
  echo "Sanitizer reports:"
  for report in "$reports"/report*; do
    echo "--- $report"
    cat "$report"
  done
  exit 1
fi
exit $status
