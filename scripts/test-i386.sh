#!/usr/bin/env bash
# The i386 run of scripts/test-foreign.sh, under its older name.
# Usage: scripts/test-i386.sh [root directory] [more ctest arguments]
exec "$(dirname "$0")/test-foreign.sh" i386 "$@"
