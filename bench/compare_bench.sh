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
data=${MIRVEL_BENCH_DATA:-$here/data}
[[ -x $check ]] || { echo "no $check: build first" >&2; exit 2; }

# make_tree DIR FILES: FILES small files of 0-8 KB, 100 per directory, in
# directories of 10 subdirectories each; then an exact copy beside it.
make_tree() {
  local dir=$1 files=$2
  [[ -f $dir/.done ]] && return
  rm -rf "$dir" && mkdir -p "$dir/control"
  python3 - "$dir/control" "$files" <<'PY'
import os, random, sys
root, files = sys.argv[1], int(sys.argv[2])
rng = random.Random(files)
for i in range(files):
    d = os.path.join(root, f"d{i // 1000:03d}", f"s{i // 100 % 10}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f"file{i:06d}.dat"), "wb") as f:
        f.write(rng.randbytes(rng.randint(0, 8192)))
PY
  cp -a "$dir/control" "$dir/copy"
  touch "$dir/.done"
}

make_big() {
  local dir=$data/big
  [[ -f $dir/.done ]] && return
  rm -rf "$dir" && mkdir -p "$dir/control" "$dir/copy"
  head -c 1G /dev/urandom > "$dir/control/big.bin"
  cp "$dir/control/big.bin" "$dir/copy/big.bin"
  touch "$dir/.done"
}

echo "making data under $data (once)..."
make_tree "$data/small50k" 50000
make_tree "$data/small5k" 5000
make_big

# seconds_of CMD...: wall time of one run, in seconds; the command must
# report equality (exit 0).
seconds_of() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", (e - s) / 1e9 }'
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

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
    "$name" "$ma" "$reference" "$mb" "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print a / b }')"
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
