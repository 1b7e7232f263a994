#!/usr/bin/env bash
# Times mirvel-check against diff -rq and cmp on the same data, runs
# interleaved, and prints medians, ratios and peak memory.
#
#   bench/compare_bench.sh [BUILD_DIR] [RUNS]
#
# The data (about 2.5 GB) is made once under bench/data and reused. The page
# cache is warm: every tool reads the same cached files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-7}
check=$build/bin/mirvel-check
[[ -x $check ]] || { echo "no $check: build first" >&2; exit 2; }
source "$here/bench_data.sh"

make_tree small50k 50000
make_tree small5k 5000
make_big
data=$bench_data

# compare NAME REFERENCE_NAME CMD_A -- CMD_B: interleaved runs of both.
compare() {
  local name=$1 reference=$2; shift 2
  local a=() b=()
  while [[ $1 != -- ]]; do a+=("$1"); shift; done
  shift
  b=("$@")
  "${a[@]}" > /dev/null; "${b[@]}" > /dev/null  # warm the cache
  local ta=() tb=()
  for ((i = 0; i < runs; i++)); do
    ta+=("$(seconds_of "${a[@]}")")
    tb+=("$(seconds_of "${b[@]}")")
  done
  local ma mb
  ma=$(printf '%s\n' "${ta[@]}" | median)
  mb=$(printf '%s\n' "${tb[@]}" | median)
  printf '%-28s mirvel-check %7.3f s   %-8s %7.3f s   ratio %.2f\n' \
    "$name" "$ma" "$reference" "$mb" "$(ratio "$ma" "$mb")"
}

compare "50 000 small files" "diff -rq" \
  "$check" "$data/small50k/control" "$data/small50k/copy" -- \
  diff -rq "$data/small50k/control" "$data/small50k/copy"
compare "1 GB pair" "cmp" \
  "$check" "$data/big/control" "$data/big/copy" -- \
  cmp "$data/big/control/big.bin" "$data/big/copy/big.bin"

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1; }
m5=$(peak_kib "$check" "$data/small5k/control" "$data/small5k/copy")
m50=$(peak_kib "$check" "$data/small50k/control" "$data/small50k/copy")
printf 'peak memory: 5 000 files %d KiB, 50 000 files %d KiB, difference %d KiB\n' \
  "$m5" "$m50" "$((m50 - m5))"
