#!/usr/bin/env bash
# Times mirvel-check against the disk's limit, on the processors given:
# cold and warm 50 000 small files and 2 000 x 1 MB against 16 parallel cat
# of both trees (find | xargs -P16 cat), diff -rq and --jobs 1; the cold
# 8 GB pair against cmp and --jobs 1 with MIRVEL_BENCH_8G=1; then 20 warm
# runs of --write-sums and of the check, for their slowest run against the
# median and their context switches. Tools alternate round by round; cold
# runs drop the page cache before every run (root only). Prints medians,
# ratios and the load average around each series.
#
#   bench/readers_bench.sh [BUILD_DIR] [ROUNDS] [CPUS]
#
# CPUS is a taskset list such as 0,1; "all" (the default) runs on every
# processor. MIRVEL_BENCH_BEFORE=PATH adds another mirvel-check binary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-5}
cpus=${3:-all}
check=$build/bin/mirvel-check
before=${MIRVEL_BENCH_BEFORE:-}
[[ -x $check ]] || { echo "no $check: build first" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }
source "$here/bench_data.sh"
make_tree small50k 50000
make_mb
[[ ${MIRVEL_BENCH_8G:-} == 1 ]] && make_huge

on=()
[[ $cpus != all ]] && on=(taskset -c "$cpus")
cold=0
if [[ $(id -u) -eq 0 ]] && sync && (echo 3 > /proc/sys/vm/drop_caches) 2> /dev/null; then
  cold=1
else
  echo "cold runs skipped: dropping the page cache needs root" >&2
fi
load() { cut -d' ' -f1-3 /proc/loadavg; }
drop() { sync; echo 3 > /proc/sys/vm/drop_caches; }
cats() { find "$@" -type f -print0 | xargs -0 -P16 -n64 cat > /dev/null; }
export -f cats
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# series NAME CACHE REFERENCE CMD...: each CMD (a string for bash -c) once a
# round, in turn; the medians, each over the REFERENCE-th (from 1), and
# the fastest runs.
series() {
  local name=$1 cache=$2 reference=$3
  shift 3
  local cmds=("$@") n=$# i r
  local -a times
  local start
  start=$(load)
  for ((r = 0; r < rounds; r++)); do
    for ((i = 0; i < n; i++)); do
      [[ $cache == cold ]] && drop
      times[i]+="$(seconds_of "${on[@]}" bash -c "${cmds[i]}") "
    done
  done
  printf '%s, %s (load %s .. %s)\n' "$name" "$cache" "$start" "$(load)"
  local ref
  ref=$(tr ' ' '\n' <<< "${times[reference - 1]}" | grep . | median)
  for ((i = 0; i < n; i++)); do
    local m best
    m=$(tr ' ' '\n' <<< "${times[i]}" | grep . | median)
    best=$(tr ' ' '\n' <<< "${times[i]}" | grep . | sort -n | head -1)
    printf '  %7.3f s  %5.2f  (fastest %.3f s)  %s\n' "$m" "$(ratio "$m" "$ref")" "$best" "${labels[i]}"
  done
}

trees() {
  local name=$1 cache=$2 control=$3 copy=$4
  labels=(default "--jobs 1" "diff -rq" "16 x cat")
  local cmds=("$check -q $control $copy" "$check -q --jobs 1 $control $copy"
              "diff -rq $control $copy" "cats $control $copy")
  if [[ -n $before ]]; then labels+=(before); cmds+=("$before -q $control $copy"); fi
  series "$name" "$cache" 4 "${cmds[@]}"
}

echo "mirvel-check on processors: ${cpus}; ratios to the row marked 1.00"
for cache in warm cold; do
  [[ $cache == cold && $cold == 0 ]] && continue
  if [[ $cache == warm ]]; then
    cats "$bench_data/small50k" "$bench_data/mb2000"
  fi
  trees "50 000 small files" "$cache" "$bench_data/small50k/control" "$bench_data/small50k/copy"
  trees "2 000 x 1 MB" "$cache" "$bench_data/mb2000/control" "$bench_data/mb2000/copy"
done
if [[ ${MIRVEL_BENCH_8G:-} == 1 && $cold == 1 ]]; then
  huge=$bench_data/huge
  labels=(default "--jobs 1" cmp)
  series "8 GB pair" cold 3 "$check -q $huge/control $huge/copy" \
    "$check -q --jobs 1 $huge/control $huge/copy" "cmp $huge/control/huge.bin $huge/copy/huge.bin"
fi

# steady NAME CMD...: 20 warm runs; the median, the slowest over the median,
# and the median of context switches (voluntary and not).
steady() {
  local name=$1
  shift
  "$@" > /dev/null
  local start
  start=$(load)
  for ((r = 0; r < 20; r++)); do
    local t0 t1
    t0=$(date +%s%N)
    "${on[@]}" /usr/bin/time -f '%w %c' -o "$work/time" "$@" > /dev/null
    t1=$(date +%s%N)
    echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }') $(cat "$work/time")"
  done > "$work/steady"
  local m worst switches
  m=$(cut -d' ' -f1 "$work/steady" | median)
  worst=$(cut -d' ' -f1 "$work/steady" | sort -n | tail -1)
  switches=$(awk '{ print $2 + $3 }' "$work/steady" | median)
  printf '%s, 20 warm runs (load %s .. %s): median %.3f s, slowest %.3f s (%.2f), %s switches\n' \
    "$name" "$start" "$(load)" "$m" "$worst" "$(ratio "$worst" "$m")" "$switches"
}
small=$bench_data/small50k
steady "--write-sums, 50 000 small files" "$check" -q --write-sums "$work/sums" "$small/control"
steady "check, 50 000 small files" "$check" -q "$small/control" "$small/copy"
steady "check, 1 000 small files" "$check" -q "$small/control/d000" "$small/copy/d000"
