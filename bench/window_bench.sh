#!/usr/bin/env bash
# Times the window's run over 50 000 small files on a real X display (Xvfb
# with openbox) against mirvel-check on the same trees; runs interleaved,
# page cache warm. Prints medians and the ratio (window / mirvel-check).
#
#   bench/window_bench.sh [BUILD_DIR] [RUNS] [CPUS]
#
# CPUS, a taskset list such as 0,1, runs both on those processors only.
#
# Shares its data with bench/compare_bench.sh (bench/bench_data.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
cpus=${3:-all}
on=()
[[ $cpus != all ]] && on=(taskset -c "$cpus")
check=$build/bin/mirvel-check
window=$build/bin/mirvel-window-bench
source "$here/bench_data.sh"
trees=$bench_data/small50k
for tool in "$check" "$window"; do [[ -x $tool ]] || { echo "no $tool: build first" >&2; exit 2; }; done

make_tree small50k 50000

work=$(mktemp -d)
source "$here/../tests/support/x_session.sh"
trap 'x_session_end; rm -rf "$work"' EXIT
x_session_start "$work"

check_seconds() { seconds_of "${on[@]}" "$check" --list "$work/check.dat" "$trees/control" "$trees/copy"; }

check_seconds >/dev/null                                    # warm the cache
"${on[@]}" "$window" "$trees/control" "$trees/copy" "$work" 1 >/dev/null
tc=() tw=() paints=()
for ((i = 0; i < runs; i++)); do
  tc+=("$(check_seconds)")
  read -r seconds painted < <("${on[@]}" "$window" "$trees/control" "$trees/copy" "$work" 1)
  tw+=("$seconds")
  paints+=("$painted")
done
mc=$(printf '%s\n' "${tc[@]}" | median)
mw=$(printf '%s\n' "${tw[@]}" | median)
printf '50 000 small files, processors %s (load %s)   mirvel-check %7.3f s   window %7.3f s (%s label paints)   ratio %.2f\n' \
  "$cpus" "$(cut -d' ' -f1-3 /proc/loadavg)" "$mc" "$mw" "$(printf '%s\n' "${paints[@]}" | median)" "$(ratio "$mw" "$mc")"
