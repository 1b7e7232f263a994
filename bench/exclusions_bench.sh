#!/usr/bin/env bash
# The cost of --exclude patterns with many "**" on long paths: two trees of
# 420 entries, 20 levels of 150-byte names with 20 files at each level, one
# of mixed letters, one of names made of "a" (150 of them and a number). Each
# is checked against itself without a pattern, and with:
#   - "**/" 30 times, then "b", on the first tree (goal: at most 0.5 s more);
#   - "**/", then "*a" 2 000 times, then "b", on the second (at most 5 s more).
# Neither pattern matches, so every entry is tried to its end.
#
#   bench/exclusions_bench.sh [BUILD_DIR] [RUNS]
#
# MIRVEL_BENCH_BEFORE=PATH times another mirvel-check binary too, once a
# pattern (an older one may take minutes). The data is made once under
# bench/data (MIRVEL_BENCH_DATA elsewhere).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
check=$build/bin/mirvel-check
before=${MIRVEL_BENCH_BEFORE:-}
[[ -x $check ]] || { echo "no $check: build first" >&2; exit 2; }
source "$here/bench_data.sh"

# make_long NAME LETTERS: 20 levels of 150-byte names, 20 empty files at each.
make_long() {
  local dir=$bench_data/$1
  [[ -f $dir/.done ]] && return
  echo "making $dir (once)..."
  rm -rf "$dir" && mkdir -p "$dir/tree"
  python3 - "$dir/tree" "$2" <<'PY'
import os, random, sys
root, letters = sys.argv[1], sys.argv[2]
rng = random.Random(25)
def name(number):
    tail = f"{number:03d}"
    if letters == "a":
        return "a" * (150 - len(tail)) + tail
    return "".join(rng.choice("cdefghijklmnopqrstuvwxyz") for _ in range(150 - len(tail))) + tail
d = root
for level in range(20):
    for j in range(20):
        os.close(os.open(os.path.join(d, name(j)), os.O_CREAT | os.O_WRONLY, 0o644))
    d = os.path.join(d, name(100 + level))
    os.mkdir(d)
PY
  touch "$dir/.done"
}
make_long long_mixed mixed
make_long long_a a

stars=$(printf '**/%.0s' $(seq 30))b
many=$(printf '*a%.0s' $(seq 2000))
many="**/${many}b"

# time_of BINARY DIR RUNS [PATTERN]: the median wall time of RUNS checks of
# DIR's tree against itself.
time_of() {
  local binary=$1 dir=$2 count=$3
  shift 3
  local args=()
  [[ $# -gt 0 ]] && args=(--exclude "$1")
  for _ in $(seq "$count"); do
    seconds_of "$binary" "${args[@]}" --list "$dir/TREE.DAT" "$dir/tree" "$dir/tree"
  done | median
}

echo "420 entries, paths up to about 3 200 bytes, $(nproc) processors, load average $(cut -d' ' -f1 /proc/loadavg)"
printf '%-34s %10s %10s\n' "" "this" "before"
row() {
  local label=$1 dir=$2
  shift 2
  local now then=-
  now=$(time_of "$check" "$dir" "$runs" "$@")
  [[ -n $before ]] && then=$(time_of "$before" "$dir" 1 "$@")
  printf '%-34s %8s s %8s s\n' "$label" "$now" "$then"
}
row "mixed names, no pattern" "$bench_data/long_mixed"
row "mixed names, (**/)x30 b" "$bench_data/long_mixed" "$stars"
row "a names, no pattern" "$bench_data/long_a"
row "a names, **/ (*a)x2000 b" "$bench_data/long_a" "$many"
