#!/usr/bin/env bash
# Times mirvel-check --write-sums, at its automatic worker count and at
# --jobs 1, against find | xargs sha256sum on 2 000 files of 1 MB, warm, and
# --check-sums beside sha256sum -c; prints medians, ratios and the load the
# machine was under.
#
#   bench/sums_bench.sh [BUILD_DIR] [RUNS]
#
# The data is bench/compare_bench.sh's, made once under bench/data
# (MIRVEL_BENCH_DATA elsewhere).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-10}
check=$build/bin/mirvel-check
[[ -x $check ]] || { echo "no $check: build first" >&2; exit 2; }
command -v hyperfine > /dev/null || { echo "needs hyperfine (apt-get install hyperfine)" >&2; exit 2; }
source "$here/bench_data.sh"
mkdir -p "$bench_data"
make_mb
control=$bench_data/mb2000/control
sums=$(mktemp -d)
trap 'rm -rf "$sums"' EXIT

# Warm before each run: on a shared machine another benchmark may drop the
# page cache at any time.
warm="cat $control/*/* > /dev/null"
load_before=$(cut -d' ' -f1 /proc/loadavg)
json=$sums/times.json
hyperfine --style basic --prepare "$warm" --runs "$runs" --export-json "$json" \
  "$check --write-sums $sums/auto.sha256 $control" \
  "$check --jobs 1 --write-sums $sums/one.sha256 $control" \
  "cd $control && find . -type f -print0 | xargs -0 sha256sum > $sums/coreutils.sha256" \
  "$check --check-sums $sums/auto.sha256 $control" \
  "cd $control && sha256sum --quiet -c $sums/auto.sha256" > /dev/null
load_after=$(cut -d' ' -f1 /proc/loadavg)
cmp -s "$sums/auto.sha256" "$sums/one.sha256" || { echo "the manifests differ by --jobs" >&2; exit 1; }

python3 - "$json" "$load_before" "$load_after" "$(nproc)" <<'PY'
import json, sys
results = [r["median"] for r in json.load(open(sys.argv[1]))["results"]]
write, write_one, coreutils, check, coreutils_check = results
print(f"2 000 x 1 MB, warm, {sys.argv[4]} processors, load average {sys.argv[2]} before, {sys.argv[3]} after")
print(f"{'':28} {'median':>8}")
for name, t in [("--write-sums", write), ("--write-sums --jobs 1", write_one),
                ("find | xargs sha256sum", coreutils), ("--check-sums", check),
                ("sha256sum -c", coreutils_check)]:
    print(f"{name:28} {t:8.3f} s")
print(f"--write-sums / sha256sum        {write / coreutils:.2f}  (goal <= 0.20)")
print(f"--write-sums / its --jobs 1     {write / write_one:.2f}  (goal <= 0.30)")
print(f"--check-sums / sha256sum -c     {check / coreutils_check:.2f}")
PY
