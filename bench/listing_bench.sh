#!/usr/bin/env bash
# The tree listing's time and memory on the shapes that used to break it:
#   - a link farm of 40 levels d01..d40, each with two links to the next
#     (the walk must end in well under a second);
#   - 600 levels, each with 1000 empty files of 200-character names (peak
#     memory under 16 MiB);
#   - 5 000, 50 000 and 500 000 empty files, 100 to a directory and 10
#     directories to a parent (peak memory flat).
# Each runs mirvel-check on the tree against itself, list in the data folder.
#
#   bench/listing_bench.sh [BUILD_DIR] [RUNS]
#
# The data is made once under bench/data (MIRVEL_BENCH_DATA) and reused.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-7}
check=$build/bin/mirvel-check
[[ -x $check ]] || { echo "no $check: build first" >&2; exit 2; }
source "$here/bench_data.sh"

# make_shape NAME KIND ARG: a tree under $bench_data/NAME, made once.
make_shape() {
  local dir=$bench_data/$1
  [[ -f $dir/.done ]] && return
  echo "making $dir (once)..."
  rm -rf "$dir" && mkdir -p "$dir/tree"
  python3 - "$dir/tree" "$2" "$3" <<'PY'
import os, sys
root, kind, arg = sys.argv[1], sys.argv[2], int(sys.argv[3])
def touch(path):
    os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
if kind == "farm":
    for i in range(1, arg + 1):
        d = os.path.join(root, f"d{i:02d}")
        os.makedirs(d, exist_ok=True)
        touch(os.path.join(d, "f"))
        if i < arg:
            for link in ("a", "b"):
                os.symlink(f"../d{i + 1:02d}", os.path.join(d, link))
elif kind == "deep":
    d = root
    for level in range(arg):
        for j in range(1000):
            touch(os.path.join(d, f"{j:04d}" + "n" * 196))
        d = os.path.join(d, "d")
        os.mkdir(d)
else:
    for i in range(arg):
        d = os.path.join(root, f"d{i // 1000:03d}", f"s{i // 100 % 10}")
        os.makedirs(d, exist_ok=True)
        touch(os.path.join(d, f"file{i:06d}.dat"))
PY
  touch "$dir/.done"
}

# peak_kib DIR: the peak memory of one check of DIR's tree against itself.
peak_kib() {
  /usr/bin/time -f %M "$check" --list "$1/TREE.DAT" "$1/tree" "$1/tree" 2>&1 > /dev/null | tail -n 1
}

make_shape farm40 farm 40
farm=$bench_data/farm40
times=()
for ((i = 0; i < runs; i++)); do
  times+=("$(seconds_of "$check" --list "$farm/TREE.DAT" "$farm/tree" "$farm/tree")")
done
printf 'link farm, 40 levels: %.3f s (median of %d)\n' \
  "$(printf '%s\n' "${times[@]}" | median)" "$runs"

make_shape deep600 deep 600
printf 'peak memory, 600 levels x 1000 files of 200-character names: %d KiB\n' \
  "$(peak_kib "$bench_data/deep600")"

for files in 5000 50000 500000; do
  make_shape "empty$files" wide "$files"
  printf 'peak memory, %6d files: %d KiB\n' "$files" "$(peak_kib "$bench_data/empty$files")"
done
