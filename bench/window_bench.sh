#!/usr/bin/env bash
# Times the window's run over 50 000 small files on a real X display (Xvfb
# with openbox) against mirvel-check on the same trees; runs interleaved,
# page cache warm. Prints medians and the ratio (window / mirvel-check).
#
#   bench/window_bench.sh [BUILD_DIR] [RUNS]
#
# Uses the trees of bench/compare_bench.sh under bench/data when they are
# there (MIRVEL_BENCH_DATA to put them elsewhere), else makes the 50 000-file
# pair itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
check=$build/bin/mirvel-check
window=$build/bin/mirvel-window-bench
data=${MIRVEL_BENCH_DATA:-$here/data}
trees=$data/small50k
for tool in "$check" "$window"; do [[ -x $tool ]] || { echo "no $tool: build first" >&2; exit 2; }; done

if [[ ! -f $trees/.done ]]; then
  echo "making $trees (once)..."
  rm -rf "$trees" && mkdir -p "$trees/control"
  # 50 000 files of 0-8 KB, 100 to a directory, 10 directories to a parent.
  python3 - "$trees/control" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(50000)
for i in range(50000):
    folder = os.path.join(root, "d%03d" % (i // 1000), "s%d" % (i // 100 % 10))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "file%06d.dat" % i), "wb") as out:
        out.write(rng.randbytes(rng.randint(0, 8192)))
PY
  cp -a "$trees/control" "$trees/copy"
  touch "$trees/.done"
fi

work=$(mktemp -d)
source "$here/../tests/ui/x_session.sh"
trap 'x_session_end; rm -rf "$work"' EXIT
x_session_start "$work"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
check_seconds() {
  local start end
  start=$(date +%s%N)
  "$check" --list "$work/check.dat" "$trees/control" "$trees/copy" >/dev/null
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", (e - s) / 1e9 }'
}

check_seconds >/dev/null                                    # warm the cache
"$window" "$trees/control" "$trees/copy" "$work" 1 >/dev/null
tc=() tw=() paints=()
for ((i = 0; i < runs; i++)); do
  tc+=("$(check_seconds)")
  read -r seconds painted < <("$window" "$trees/control" "$trees/copy" "$work" 1)
  tw+=("$seconds")
  paints+=("$painted")
done
mc=$(printf '%s\n' "${tc[@]}" | median)
mw=$(printf '%s\n' "${tw[@]}" | median)
printf '50 000 small files   mirvel-check %7.3f s   window %7.3f s (%s label paints)   ratio %.2f\n' \
  "$mc" "$mw" "$(printf '%s\n' "${paints[@]}" | median)" "$(awk -v a="$mw" -v b="$mc" 'BEGIN { print a / b }')"
