#!/usr/bin/env bash
# Times mirvel-check, at its automatic worker count and at --jobs 1, against
# diff -rq, cmp and rsync -rcn on the same data, side by side, and prints
# medians, ratios and peak memory.
#
#   bench/compare_bench.sh [BUILD_DIR] [RUNS]
#
# Data is made once under bench/data (MIRVEL_BENCH_DATA elsewhere) and reused:
# 50 000 small files, 2 000 files of 1 MB, a 1 GB pair; an 8 GB pair with
# MIRVEL_BENCH_8G=1, a 500 000-file tree for the memory row with
# MIRVEL_BENCH_500K=1. Warm runs always; cold runs (page cache dropped before
# each run) when the script may drop it, as root; it says so when it cannot.
# MIRVEL_BENCH_BEFORE=PATH adds another mirvel-check binary, e.g. an older one.
# Pairs are also timed against the limit: one thread reading both files in
# order with 1 MiB preads (bench/pread_loop.c, built with cc).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
check=$build/bin/mirvel-check
before=${MIRVEL_BENCH_BEFORE:-}
[[ -x $check ]] || { echo "no $check: build first" >&2; exit 2; }
command -v hyperfine > /dev/null || { echo "needs hyperfine (apt-get install hyperfine)" >&2; exit 2; }
command -v rsync > /dev/null || { echo "needs rsync (apt-get install rsync)" >&2; exit 2; }
source "$here/bench_data.sh"
loop=$build/bench/pread_loop
mkdir -p "$build/bench"
cc -O2 -o "$loop" "$here/pread_loop.c" || { echo "needs a C compiler for $here/pread_loop.c" >&2; exit 2; }

free_gb() { df -Pk "$(dirname "$bench_data")" | awk 'NR == 2 { print int($4 / 1048576) }'; }
mkdir -p "$bench_data"
make_tree small50k 50000
make_tree small5k 5000
make_mb
make_big
if [[ ${MIRVEL_BENCH_8G:-} == 1 ]]; then
  if [[ -f $bench_data/huge/.done ]] || (($(free_gb) >= 20)); then
    make_huge
  else
    echo "8 GB pair skipped: fewer than 20 GB free" >&2
  fi
fi
[[ ${MIRVEL_BENCH_500K:-} == 1 ]] && make_tree small500k 500000
data=$bench_data

cold=0
if [[ $(id -u) -eq 0 ]] && sync && (echo 3 > /proc/sys/vm/drop_caches) 2> /dev/null; then
  cold=1
else
  echo "cold runs skipped: dropping the page cache needs root" >&2
fi
drop='sync; echo 3 > /proc/sys/vm/drop_caches'

# medians JSON: the median of each command of a hyperfine export, one a line.
medians() {
  python3 -c 'import json,sys; [print("%.3f" % r["median"]) for r in json.load(open(sys.argv[1]))["results"]]' "$1"
}

# row NAME CACHE REFERENCE_NAME REFERENCE_CMD CONTROL COPY [LIMIT_CMD]: one
# line of the table; LIMIT_CMD, for a pair, is the plain read loop.
row() {
  local name=$1 cache=$2 reference=$3 reference_cmd=$4 control=$5 copy=$6 limit=${7:-}
  local json
  json=$(mktemp)
  local cmds=("$check $control $copy" "$check --jobs 1 $control $copy" "$reference_cmd"
              "rsync -rcn $control/ $copy/")
  [[ -n $before ]] && cmds+=("$before $control $copy")
  [[ -n $limit ]] && cmds+=("$limit")
  local options=(-N -r "$runs" --export-json "$json" --style none)
  if [[ $cache == cold ]]; then
    options=(-r "$runs" --export-json "$json" --style none --prepare "$drop")
  else
    options+=(-w 1)
  fi
  # Its warnings (a first cold run slower than the rest) would break the table.
  hyperfine "${options[@]}" "${cmds[@]}" > /dev/null 2>&1 || {
    echo "$name: a command failed; run it alone to see why" >&2
    exit 2
  }
  mapfile -t m < <(medians "$json")
  rm -f "$json"
  local line
  line=$(printf '%-22s %-4s | default %7.3f s | --jobs 1 %7.3f s | %-8s %7.3f s | rsync -rcn %7.3f s | ratios %.2f %.2f' \
    "$name" "$cache" "${m[0]}" "${m[1]}" "$reference" "${m[2]}" "${m[3]}" \
    "$(ratio "${m[0]}" "${m[2]}")" "$(ratio "${m[1]}" "${m[2]}")")
  local next=4
  if [[ -n $before ]]; then
    line+=$(printf ' | before %7.3f s' "${m[$next]}")
    next=5
  fi
  [[ -n $limit ]] && line+=$(printf ' | pread loop %7.3f s, default to it %.2f' "${m[$next]}" \
    "$(ratio "${m[0]}" "${m[$next]}")")
  echo "$line"
}

echo "$(nproc) cores, $runs runs each; ratios: default and --jobs 1 against the reference"
for cache in warm cold; do
  [[ $cache == cold && $cold == 0 ]] && continue
  row "50 000 small files" $cache "diff -rq" "diff -rq $data/small50k/control $data/small50k/copy" \
    "$data/small50k/control" "$data/small50k/copy"
  row "2 000 x 1 MB" $cache "diff -rq" "diff -rq $data/mb2000/control $data/mb2000/copy" \
    "$data/mb2000/control" "$data/mb2000/copy"
  row "1 GB pair" $cache "cmp" "cmp $data/big/control/big.bin $data/big/copy/big.bin" \
    "$data/big/control" "$data/big/copy" "$loop $data/big/control/big.bin $data/big/copy/big.bin"
  if [[ -f $data/huge/.done ]]; then
    row "8 GB pair" $cache "cmp" "cmp $data/huge/control/huge.bin $data/huge/copy/huge.bin" \
      "$data/huge/control" "$data/huge/copy" \
      "$loop $data/huge/control/huge.bin $data/huge/copy/huge.bin"
  fi
done

# Peak memory of each tool, warm, in MiB.
peak() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'; }
echo "peak memory (MiB), default and --jobs 1:"
for tree in small5k small50k small500k mb2000 big huge; do
  [[ -f $data/$tree/.done ]] || continue
  printf '  %-10s %6s %6s\n' "$tree" "$(peak "$check" "$data/$tree/control" "$data/$tree/copy")" \
    "$(peak "$check" --jobs 1 "$data/$tree/control" "$data/$tree/copy")"
done
printf '  diff -rq on small50k %s, rsync -rcn on small50k %s, cmp on the 1 GB pair %s\n' \
  "$(peak diff -rq "$data/small50k/control" "$data/small50k/copy")" \
  "$(peak rsync -rcn "$data/small50k/control/" "$data/small50k/copy/")" \
  "$(peak cmp "$data/big/control/big.bin" "$data/big/copy/big.bin")"
