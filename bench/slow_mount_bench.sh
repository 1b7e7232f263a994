#!/usr/bin/env bash
# Times mirvel-check against rsync -rcn with the copy behind a mount that
# waits DELAY ms (1 unless MIRVEL_BENCH_DELAY says) on every lookup and open
# and caches nothing (bench/slow_mount.py, FUSE): a stand-in for NFS or SMB.
# The tree: 2 000 small files, 50 a folder, 10 levels deep. Prints medians
# and the ratios against rsync -rcn. Needs root or /dev/fuse access,
# python3-fusepy and fuse3.
#
#   bench/slow_mount_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-3}
check=$build/bin/mirvel-check
delay=${MIRVEL_BENCH_DELAY:-1}
[[ -x $check ]] || { echo "no $check: build first" >&2; exit 2; }
# Debian's python3-fusepy is for the system's python3, whatever is first on PATH.
fuse_python=/usr/bin/python3
"$fuse_python" -c 'import fusepy' 2> /dev/null || { echo "needs python3-fusepy" >&2; exit 2; }
source "$here/bench_data.sh"

dir=$bench_data/deep2000
if [[ ! -f $dir/.done ]]; then
  echo "making $dir (once)..."
  rm -rf "$dir" && mkdir -p "$dir/control"
  python3 - "$dir/control" <<'PY'
import os, random, sys
rng = random.Random(2000)
deep = os.path.join(sys.argv[1], *[f"l{level}" for level in range(1, 10)])
for i in range(2000):
    d = os.path.join(deep, f"f{i // 50:02d}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f"file{i:04d}.dat"), "wb") as f:
        f.write(rng.randbytes(rng.randint(0, 8192)))
PY
  cp -a "$dir/control" "$dir/copy"
  touch "$dir/.done"
fi

mount=$(mktemp -d)
"$fuse_python" "$here/slow_mount.py" "$dir/copy" "$mount" "$delay" &
server=$!
cleanup() {
  fusermount3 -u "$mount" 2> /dev/null || fusermount -u "$mount" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  rmdir "$mount"
}
trap cleanup EXIT
for _ in $(seq 100); do mountpoint -q "$mount" && break; sleep 0.1; done
mountpoint -q "$mount" || { echo "the slow mount did not come up" >&2; exit 2; }

# time_of CMD...: the median wall time of RUNS runs of CMD; a run that does
# not find the trees equal ends the script.
time_of() {
  for _ in $(seq "$runs"); do seconds_of "$@"; done | median
}
control=$dir/control
declare -A t
t[default]=$(time_of "$check" "$control" "$mount")
t[jobs1]=$(time_of "$check" --jobs 1 "$control" "$mount")
t[rsync]=$(time_of rsync -rcn "$control/" "$mount/")
printf '2 000 small files, 10 levels, copy behind %s ms (load %s): default %.2f s, --jobs 1 %.2f s, rsync -rcn %.2f s; ratios %s %s\n' \
  "$delay" "$(cut -d' ' -f1 /proc/loadavg)" "${t[default]}" "${t[jobs1]}" "${t[rsync]}" \
  "$(ratio "${t[default]}" "${t[rsync]}")" "$(ratio "${t[jobs1]}" "${t[rsync]}")"
