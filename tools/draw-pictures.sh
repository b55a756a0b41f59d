#!/usr/bin/env bash
# Compiles the picture generator and redraws everything under resources/ that it owns.
# Usage: tools/draw-pictures.sh   (from anywhere; needs g++ and libcairo2-dev)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -I"$root" \
    "$root/tools/draw_pictures.cpp" \
    "$root/components/pictures/bitmap.cpp" "$root/components/pictures/glyph.cpp" \
    "$root/components/pictures/image_list_stream.cpp" "$root/components/pictures/icon_group.cpp" \
    "$root/components/pictures/cursor_image.cpp" \
    "$root/components/core/exception.cpp" "$root/components/core/code_symbols.cpp" \
    "$root/components/core/executable_files.cpp" \
    $(pkg-config --cflags --libs cairo) -o "$work/draw_pictures"
"$work/draw_pictures" "$root"
