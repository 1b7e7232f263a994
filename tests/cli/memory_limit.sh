#!/usr/bin/env bash
# Under an address space limit, at every size from scarce to ample: the
# check ends as made (0) or as not made, saying why (2), and leaves no
# private folder behind; never a crash, whichever thread ran out.
#
#   memory_limit.sh MIRVEL_CHECK
set -euo pipefail
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Many small pairs for the workers, and two read in ranges.
mkdir -p "$dir/control" "$dir/tmp"
for i in $(seq 1 300); do
  head -c $((i * 30)) /dev/urandom >"$dir/control/s$i"
done
head -c $((40 << 20)) /dev/urandom >"$dir/control/big1"
head -c $((40 << 20)) /dev/urandom >"$dir/control/big2"
cp -a "$dir/control" "$dir/copy"

for kib in $(seq 20000 10000 260000); do
  for mode in --quiet --all; do
    code=0
    TMPDIR=$dir/tmp bash -c 'ulimit -v "$1" && exec "${@:2}"' _ "$kib" "$check" "$mode" \
      --jobs 32 "$dir/control" "$dir/copy" >"$dir/out" 2>"$dir/errors" || code=$?
    case $code in
      0) ;;
      2) [[ -s $dir/errors || -s $dir/out ]] || fail "ulimit -v $kib $mode: exit 2 without a reason" ;;
      *) fail "ulimit -v $kib $mode: exit $code: $(cat "$dir/errors")" ;;
    esac
    [[ -z $(ls -A "$dir/tmp") ]] || fail "ulimit -v $kib $mode: left $(ls "$dir/tmp")"
  done
done
