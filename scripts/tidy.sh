#!/usr/bin/env bash
# clang-tidy (.clang-tidy) on the program's C++ files that the change touched: on a branch those
# changed since it left `main` (the merge base), on main those the last commit changed (the diff
# from its first parent, so a merge counts with all that it brought in). A changed header is
# checked through every source that includes it, so a header without a source of its own is
# checked too. Needs the build's compile_commands.json (make build). Fails on any finding.
#
# Every file is checked when the findings may differ where nothing changed: when the change
# touches .clang-tidy or changes the release recorded in .clang-tidy-version, or when the
# installed clang-tidy is not the release recorded there as the last one the whole tree passed
# with (or none is). Once every file passed under another release, that release is written there,
# to be committed.
#
# A source that passed is remembered by a key of everything its verdict depends on: its compile
# command, the path and content of the source and of every file it includes (as clang sees them),
# the configuration and clang-tidy's version. Paths inside the sources are taken relative to them,
# so clones in other folders share the verdicts. The keys live in the user's cache folder
# (TIDY_CACHE, default ~/.cache/corvanel/tidy); without them the same files are checked, only
# slower. Findings are never remembered: a failing source is checked again every time.
# Usage: scripts/tidy.sh [--all | base revision]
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

record=.clang-tidy-version
version=$(clang-tidy --version | sed -n 's/.*LLVM version \([^ ]*\).*/\1/p')
recorded=$(cat "$record" 2>/dev/null || true)

# The main branch as this clone knows it: its own, or the one of the repository it was cloned from.
main=
for ref in main origin/main; do
  if git rev-parse --verify -q "$ref^{commit}" >/dev/null; then
    main=$ref
    break
  fi
done
base=
whole=
case "${1:-}" in
  --all) whole="asked for" ;;
  ?*) base=$1 ;;
  *)
    if [ -n "$main" ] && [ "$(git rev-parse HEAD)" != "$(git rev-parse "$main")" ]; then
      base=$(git merge-base HEAD "$main")
    elif git rev-parse --verify -q 'HEAD^1' >/dev/null; then
      base=HEAD^1
    else
      whole="the first commit"
    fi
    ;;
esac
if [ -z "$whole" ] && git diff --name-only "$base" -- .clang-tidy | grep -q .; then
  whole="the change touches .clang-tidy"
fi
before=
[ -z "$base" ] || before=$(git show "$base:$record" 2>/dev/null || true)
if [ -z "$whole" ] && [ -n "$before" ] && [ "$before" != "$recorded" ]; then
  whole="the change records clang-tidy $recorded in $record, where it was $before"
fi
if [ -z "$whole" ] && [ "$version" != "$recorded" ]; then
  whole="clang-tidy ${version:-of unknown release}, while $record records ${recorded:-none}"
fi
if [ -n "$whole" ]; then
  echo "clang-tidy on every file: $whole"
  mapfile -t changed < <(git ls-files '*.cpp')
else
  mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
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

# One source per run, so that each one's verdict is known; its key is kept once it passed. The
# commands are GCC's, with warning options of its own that clang does not know.
if [ ${#unchecked[@]} -gt 0 ]; then
  export cache commands=$work/all
  printf '%s\n' "${unchecked[@]}" | xargs -P "$jobs" -L 1 sh -c \
    'clang-tidy -p "$commands" --quiet --extra-arg=-Wno-unknown-warning-option "$1" &&
     touch "$cache/$0"'
fi
# Every file passed: a change that leaves the release alone need not check them all again.
if [ -n "$whole" ] && [ -n "$version" ] && [ "$version" != "$recorded" ]; then
  echo "$version" >"$record"
  echo "clang-tidy: every file passed with $version, written to $record"
fi
