#!/usr/bin/env bash
# More jobs than the open files limit holds pairs for: the check starts
# fewer workers and ends as usual, never with "too many open files".
#
#   open_files_limit.sh MIRVEL_CHECK
set -euo pipefail
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Enough pairs for every worker to hold one, and big ones read in ranges.
mkdir -p "$dir/control"
for i in $(seq 1 400); do
  head -c $((i * 97)) /dev/urandom >"$dir/control/f$i"
done
head -c $((80 << 20)) /dev/urandom >"$dir/control/big"
cp -a "$dir/control" "$dir/copy"

# Runs the check under an open files limit; prints its exit status.
status() {
  local code=0
  bash -c 'ulimit -n "$1" && exec "${@:2}"' _ "$1" "$check" --quiet --jobs "$2" \
    "$dir/control" "$dir/copy" 2>"$dir/errors" || code=$?
  echo "$code"
}

# Down to a limit that holds no worker, whose files the caller's thread
# still reads alone.
for case in "40 32" "40 256" "16 8" "12 4" "11 32"; do
  read -r limit jobs <<<"$case"
  code=$(status "$limit" "$jobs")
  [[ $code == 0 ]] || fail "ulimit -n $limit, --jobs $jobs: exit $code: $(cat "$dir/errors")"
done
echo x >>"$dir/copy/f400"
code=$(status 40 32)
[[ $code == 1 ]] || fail "a differing file under ulimit -n 40: exit $code, not 1"
