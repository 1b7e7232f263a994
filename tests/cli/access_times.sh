#!/usr/bin/env bash
# A check run by an ordinary user leaves the access times of that user's
# files and directories as they were, on a file system that writes one at
# every read (tmpfs with strictatime), even after meeting files of another
# owner, which it may only read with access times written.
#
#   access_times.sh MIRVEL_CHECK
# Exit 77 (skipped) when not root or the tmpfs cannot be mounted.
set -euo pipefail
check=$1
if [[ $(id -u) -ne 0 ]] || ! command -v setpriv >/dev/null; then
  echo "needs root and setpriv: skipped"
  exit 77
fi
dir=$(mktemp -d)
cleanup() {
  mountpoint -q "$dir/fs" && umount "$dir/fs"
  rm -rf "$dir"
}
trap cleanup EXIT
chmod 755 "$dir"
mkdir "$dir/fs"
if ! mount -t tmpfs -o strictatime,mode=755 tmpfs "$dir/fs" 2>/dev/null; then
  echo "tmpfs not mounted: skipped"
  exit 77
fi
fs=$dir/fs
cp "$check" "$fs/mirvel-check"
chmod 755 "$fs/mirvel-check"

# In each tree the other owner's file comes first in the listing; the
# user's own come after it and in a subdirectory.
own=()
for tree in control copy; do
  mkdir -p "$fs/$tree/sub"
  echo other >"$fs/$tree/a-other"
  echo own >"$fs/$tree/b-own"
  echo deeper >"$fs/$tree/sub/c-own"
  chown -R 65534:65534 "$fs/$tree"
  chown 0:0 "$fs/$tree/a-other"
  chmod 644 "$fs/$tree/a-other"
  own+=("$fs/$tree" "$fs/$tree/sub" "$fs/$tree/b-own" "$fs/$tree/sub/c-own")
done
touch -a -d '2001-01-01 00:00:00' "${own[@]}"
before=$(stat -c '%X %n' "${own[@]}")

for jobs in 1 4; do
  code=0
  setpriv --reuid=65534 --regid=65534 --clear-groups env TMPDIR=/tmp \
    "$fs/mirvel-check" --quiet --jobs "$jobs" "$fs/control" "$fs/copy" || code=$?
  if [[ $code != 0 ]]; then
    echo "FAIL: the check ended with $code, not 0 (--jobs $jobs)" >&2
    exit 1
  fi
  after=$(stat -c '%X %n' "${own[@]}")
  if [[ $after != "$before" ]]; then
    echo "FAIL: access times written (--jobs $jobs):" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
  fi
done
