#!/bin/bash
# Writes the order of the program's code for start-up into cmake/OwnCode.ld: the functions that
# run from exec until the window has settled first, the rest after them.
#
#   tools/startup-code-order.sh CALLGRIND_OUTPUT PROGRAM
#   tools/startup-code-order.sh --check PROGRAM
#
# CALLGRIND_OUTPUT is a callgrind profile of PROGRAM (a build with -ffunction-sections, as the
# project builds) taken once its window has settled, e.g.
#   valgrind --tool=callgrind --vgdb=yes --callgrind-out-file=start.cg build/corvanel &
#   (once the window is shown and drawn)  vgdb --pid=<pid> dump
# and then PROGRAM's file start.cg.1. The kernel maps a program's pages in 64 KiB blocks around
# each page touched, so code that start-up runs kept together costs the blocks it fills, where
# spread among the rest it costs every block. A function missing from the list (new, renamed)
# merely lands among the rest; rerun this when much has changed.
#
# With --check it writes nothing and fails when a function the list names is not in PROGRAM
# (renamed, inlined or removed since), as the list then orders less than it seems to: CI checks
# the release build so.
set -euo pipefail
script=$(dirname "$0")/../cmake/OwnCode.ld

if [ "${1:-}" = --check ]; then
  program=${2:?program}
  # The list's lines name an input section each, .text.<mangled name>.
  missing=$(comm -23 <(sed -n 's/^    \*[^(]*(\.text\.\([^ )]*\))$/\1/p' "$script" | sort -u) \
                     <(nm --defined-only "$program" | awk '{print $3}' | sort -u))
  if [ -n "$missing" ]; then
    echo "$program has no function of these names that cmake/OwnCode.ld lists for start-up;"
    echo "write the list again (tools/README.md):"
    echo "$missing"
    exit 1
  fi
  exit 0
fi

profile=${1:?callgrind output}
program=${2:?program}

# Functions that executed, demangled, as callgrind names them (a trailing 'N is a recursion level).
executed=$(mktemp)
symbols=$(mktemp)
trap 'rm -f "$executed" "$symbols"' EXIT
# Names are compressed: "(id) name" where an id first appears (as a function or a call's target),
# "(id)" alone after.
awk '
  match($0, /^c?fn=\([0-9]+\)/) {
    id = substr($0, RSTART, RLENGTH); sub(/^c?fn=/, "", id)
    if (length($0) > RLENGTH) name[id] = substr($0, RLENGTH + 2)
    if ($0 ~ /^fn=/) ran[id] = 1
  }
  END { for (id in ran) if (id in name) { n = name[id]; sub(/\047[0-9]+$/, "", n); print n } }
' "$profile" | sort -u >"$executed"

# The program's functions: address, mangled name, demangled name.
paste <(nm -n --defined-only "$program" | awk '$2 ~ /^[tTwW]$/ {print $1 "\t" $3}') \
      <(nm -n --defined-only -C "$program" | awk '$2 ~ /^[tTwW]$/ {sub(/^[^ ]+ [^ ]+ /, ""); print}') \
      >"$symbols"

# Our own code lies in corvanel_text; whatever else ran is the C++ run-time's. Their input
# sections are .text.<mangled name>.
read -r own_start own_size < <(readelf -SW "$program" |
  awk '$2 == "corvanel_text" {print $4, $6}')
# nm writes addresses as 16 hexadecimal digits: compared as strings, they compare as numbers.
bound_lo=$(printf '%016x' $((16#$own_start)))
bound_hi=$(printf '%016x' $((16#$own_start + 16#$own_size)))
ran=$(awk -F'\t' -v bound_lo="$bound_lo" -v bound_hi="$bound_hi" '
  NR == FNR {ran[$0] = 1; next}
  ($3 in ran) && $2 !~ /^_GLOBAL__sub_I_/ {
    address = "" $1  # a string: "00000000000315e0" would also read as a number
    print (address >= "" bound_lo && address < "" bound_hi ? "own" : "runtime") "\t" $2
  }' "$executed" "$symbols" | sort -u)
own=$(awk -F'\t' '$1 == "own" {print "    *.cpp.o(.text." $2 ")"}' <<<"$ran")
runtime=$(awk -F'\t' '$1 == "runtime" {print "    *libstdc++.a:*(.text." $2 ")"}' <<<"$ran")

{
  sed -n '1,/^  \/\* start-up order of the run-time \*\/$/p' "$script"
  echo "$runtime"
  sed -n '/^  \/\* end of the start-up order of the run-time \*\/$/,/^  \/\* start-up order \*\/$/p' "$script"
  echo "$own"
  sed -n '/^  \/\* end of the start-up order of our code \*\/$/,$p' "$script"
} >"$script.new"
mv "$script.new" "$script"
echo "$(wc -l <<<"$own") of our functions and $(wc -l <<<"$runtime") of the run-time ran at start-up"
