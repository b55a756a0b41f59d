#!/usr/bin/env bash
# clang-tidy (.clang-tidy) on the program's C++ files that changed since they left `main` (the merge
# base), or on every file when there is no such branch (a clone of main itself checks all). A
# changed header is checked through every source that includes it, so a header without a source of
# its own is checked too. Needs the build's compile_commands.json (make build). Fails on any
# finding.
#
# A source that passed is remembered by a key of everything its verdict depends on: its compile
# command, the path and content of the source and of every file it includes (as clang sees them),
# the configuration and clang-tidy's version. Paths inside the sources are taken relative to them,
# so clones in other folders share the verdicts. The keys live in the user's cache folder
# (TIDY_CACHE, default ~/.cache/corvanel/tidy); without them everything is checked, only slower.
# Findings are never remembered: a failing source is checked again every time.
# Usage: scripts/tidy.sh [base revision]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
database=$build/compile_commands.json
[ -f "$database" ] || { echo "No $database: run make build first"; exit 1; }
cache=${TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvanel/tidy}
jobs=${JOBS:-$(nproc)}
# The include scanner of the same LLVM release as clang-tidy, which lies beside it (each release's
# programs are installed in a folder of their own, with versioned links on the PATH).
scan_deps=$(dirname "$(readlink -f "$(command -v clang-tidy)")")/clang-scan-deps
[ -x "$scan_deps" ] || scan_deps=clang-scan-deps

base=${1:-}
if [ -z "$base" ] && git rev-parse --verify -q main >/dev/null && [ "$(git rev-parse HEAD)" != "$(git rev-parse main)" ]; then
  base=$(git merge-base HEAD main)
fi
if [ -n "$base" ]; then
  mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
else
  mapfile -t changed < <(git ls-files '*.cpp')
fi
if [ ${#changed[@]} -eq 0 ]; then
  echo "clang-tidy: no changed C++ file to check"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$cache"

# The build's database less the tests' precompiled headers: clang cannot read the compiler's, and
# each file includes what they hold itself.
mkdir "$work/all"
python3 - "$database" "$work/all/compile_commands.json" <<'EOF'
import json, re, sys

with open(sys.argv[1]) as f:
    entries = json.load(f)
for entry in entries:
    entry["command"] = re.sub(r" -Winvalid-pch -include \S+/cmake_pch\.hxx", "", entry["command"])
with open(sys.argv[2], "w") as f:
    json.dump(entries, f)
EOF

# The sources to check, each with its key: only what the build compiles has its flags in the
# database (not the benchmark's or the fuzz project's files, nor generated ones).
python3 - "$PWD" "$work/all/compile_commands.json" "$work" "$jobs" "$scan_deps" "${changed[@]}" \
  >"$work/keys" <<'EOF'
import hashlib, json, os, subprocess, sys

root, database, work, jobs, scan_deps = sys.argv[1:6]
changed = set(sys.argv[6:])
root_prefix = root + "/"

def relative(text):
    return text.replace(root_prefix, "").replace(root, ".")

with open(database) as f:
    entries = json.load(f)
tracked = set(subprocess.run(["git", "ls-files", "*.cpp"], capture_output=True, text=True,
                             check=True).stdout.split())
entries = [e for e in entries if relative(e["file"]) in tracked]
# Without a changed header only the changed sources need their includes.
if not any(path.endswith(".h") for path in changed):
    entries = [e for e in entries if relative(e["file"]) in changed]
if not entries:
    sys.exit(0)

# What each source includes, as clang's preprocessor sees it with the source's flags.
with open(os.path.join(work, "compile_commands.json"), "w") as f:
    json.dump(entries, f)
scan = subprocess.run([scan_deps, "--compilation-database=" + os.path.join(
                          work, "compile_commands.json"), "-j", jobs, "-format=make"],
                      capture_output=True, text=True, check=True).stdout
includes = {}
for rule in scan.replace("\\\n", " ").splitlines():
    if ":" not in rule:
        continue
    files = rule.split(":", 1)[1].split()
    includes[os.path.realpath(files[0])] = sorted({os.path.realpath(p) for p in files})

# A changed header selects every source that includes it.
wanted = set()
for path in changed:
    absolute = os.path.realpath(os.path.join(root, path))
    for source, files in includes.items():
        if source == absolute or (path.endswith(".h") and absolute in files):
            wanted.add(source)

digests = {}
def digest(path):
    if path not in digests:
        with open(path, "rb") as f:
            digests[path] = hashlib.sha256(f.read()).hexdigest()
    return digests[path]

version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True,
                         check=True).stdout
with open(os.path.join(root, ".clang-tidy"), "rb") as f:
    config = f.read()
for entry in entries:
    source = os.path.realpath(entry["file"])
    if source not in wanted:
        continue
    key = hashlib.sha256()
    key.update(version.encode() + b"\0" + config + b"\0")
    key.update(relative(entry["directory"] + "\0" + entry["command"]).encode() + b"\0")
    # In an order that does not depend on where the sources are.
    for line in sorted(f"{relative(path)} {digest(path)}\n" for path in includes[source]):
        key.update(line.encode())
    print(key.hexdigest(), relative(entry["file"]))
EOF

unchecked=()
while read -r key file; do
  [ -e "$cache/$key" ] || unchecked+=("$key $file")
done <"$work/keys"
total=$(wc -l <"$work/keys")
if [ "$total" -eq 0 ]; then
  echo "clang-tidy: no changed C++ file to check"
  exit 0
fi
echo "clang-tidy on $total files, $((total - ${#unchecked[@]})) of them passed before unchanged"
[ ${#unchecked[@]} -eq 0 ] && exit 0

# One source per run, so that each one's verdict is known; its key is kept once it passed. The
# commands are GCC's, with warning options of its own that clang does not know.
export cache commands=$work/all
printf '%s\n' "${unchecked[@]}" | xargs -P "$jobs" -L 1 sh -c \
  'clang-tidy -p "$commands" --quiet --extra-arg=-Wno-unknown-warning-option "$1" &&
   touch "$cache/$0"'
