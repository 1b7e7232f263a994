# Shared by the benchmark scripts: the data they time, and how they time it.
# Source it; MIRVEL_BENCH_DATA puts the data elsewhere than bench/data.

bench_data=${MIRVEL_BENCH_DATA:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/data}

# make_tree NAME FILES: under $bench_data/NAME, a control tree of FILES small
# files of 0-8 KB (100 to a directory, 10 directories to a parent) and an
# exact copy of it. Made once, then reused.
make_tree() {
  local dir=$bench_data/$1 files=$2
  [[ -f $dir/.done ]] && return
  echo "making $dir (once)..."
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

# make_pair NAME SIZE: a file of SIZE random bytes (head -c's units) and an
# exact copy, as $bench_data/NAME/{control,copy}/NAME.bin; made once.
make_pair() {
  local dir=$bench_data/$1
  [[ -f $dir/.done ]] && return
  echo "making $dir (once)..."
  rm -rf "$dir" && mkdir -p "$dir/control" "$dir/copy"
  head -c "$2" /dev/urandom > "$dir/control/$1.bin"
  cp "$dir/control/$1.bin" "$dir/copy/$1.bin"
  touch "$dir/.done"
}

# make_big: a 1 GB pair under $bench_data/big.
make_big() { make_pair big 1G; }

# make_mb: 2 000 files of 1 MB of random bytes (100 to a directory) and an
# exact copy, under $bench_data/mb2000.
make_mb() {
  local dir=$bench_data/mb2000
  [[ -f $dir/.done ]] && return
  echo "making $dir (once)..."
  rm -rf "$dir" && mkdir -p "$dir/control"
  python3 - "$dir/control" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(2000):
    d = os.path.join(root, f"d{i // 100:02d}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f"file{i:04d}.bin"), "wb") as f:
        f.write(os.urandom(1000000))
PY
  cp -a "$dir/control" "$dir/copy"
  touch "$dir/.done"
}

# make_huge: an 8 GB pair under $bench_data/huge; needs 16 GB free.
make_huge() { make_pair huge 8G; }

# seconds_of CMD...: the wall time of one run of CMD, in seconds.
seconds_of() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", (e - s) / 1e9 }'
}

# median: of the numbers on standard input, one per line.
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# ratio A B: A / B.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }
