#!/usr/bin/env bash
# The picker beside a FUSE mount that never answers (tests/support/hung_fs.py):
# mounts it, runs the test program against it, and always unmounts it again.
# Exits 77 (skipped) where /dev/fuse, python3-fusepy or mounting is missing.
#
#   hung_mount.sh TEST_PROGRAM [ARGS...]
set -uo pipefail
program=$1
shift
support=$(cd "$(dirname "$0")/../../support" && pwd)
[[ -c /dev/fuse ]] || { echo "skipped: no /dev/fuse"; exit 77; }
/usr/bin/python3 -c 'import fusepy' 2>/dev/null ||
  /usr/bin/python3 -c 'import fuse' 2>/dev/null || { echo "skipped: no python3-fusepy"; exit 77; }

work=$(mktemp -d)
mount_point=$work/hung
mkdir "$mount_point"
fs_pid=
mounted() { grep -q " $mount_point " /proc/self/mountinfo; }
# Never looks into the mount: a lazy unmount detaches it at once, killing
# the file system frees the calls stuck on it.
cleanup() {
  if mounted; then umount -l "$mount_point" 2>/dev/null || fusermount -u -z "$mount_point" 2>/dev/null; fi
  [[ -n $fs_pid ]] && { kill -9 "$fs_pid" 2>/dev/null; wait "$fs_pid" 2>/dev/null; }
  mounted && echo "WARNING: $mount_point is still mounted" >&2
  rmdir "$mount_point" "$work" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

/usr/bin/python3 "$support/hung_fs.py" "$mount_point" >"$work/fs.log" 2>&1 &
fs_pid=$!
for _ in $(seq 50); do mounted && break; kill -0 "$fs_pid" 2>/dev/null || break; sleep 0.1; done
if ! mounted; then
  echo "skipped: the FUSE file system could not be mounted"
  cat "$work/fs.log"
  rm -f "$work/fs.log"
  exit 77
fi
rm -f "$work/fs.log"

# Bounded here too, so that the unmount runs even when the program hangs.
MIRVEL_HUNG_MOUNT=$mount_point MIRVEL_HUNG_FS_PID=$fs_pid QT_QPA_PLATFORM=offscreen timeout -k 5 120 "$program" "$@"
