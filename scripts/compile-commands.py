#!/usr/bin/env python3
"""Writes a build's compilation database with one entry per source file.

The test suites are built a few files to a unit (tests/CMakeLists.txt), so CMake's database names
the units, not the files in them. Here each unit's entry becomes one entry per file it includes,
with the unit's command: the command that file is compiled with. Editors and clang-tidy look a
file up by its own name.

Usage: scripts/compile-commands.py BUILD/compile_commands.json OUTPUT
"""
import json
import os
import re
import sys

UNIT = re.compile(r"/CMakeFiles/[^/]+/Unity/unity_[0-9]+_c(xx)?\.c(xx)?$")
INCLUDE = re.compile(r'^#include "([^"]+)"$')


def per_file(entry):
    unit = entry["file"]
    if not UNIT.search(unit):
        return [entry]
    with open(unit) as f:
        files = [m.group(1) for m in map(INCLUDE.match, f.read().splitlines()) if m]
    if not files:
        raise SystemExit(f"{unit}: a unit that includes no file")
    return [dict(entry, file=path, command=entry["command"].replace(unit, path)) for path in files]


def main():
    source, output = sys.argv[1:3]
    with open(source) as f:
        entries = json.load(f)
    expanded = [each for entry in entries for each in per_file(entry)]
    # Replaced whole, never written through: where the output is a link to the build's database
    # (as an older checkout has it), the link goes and the build's own stays as CMake wrote it.
    written = output + ".new"
    with open(written, "w") as f:
        json.dump(expanded, f, indent=2)
        f.write("\n")
    os.replace(written, output)


if __name__ == "__main__":
    main()
