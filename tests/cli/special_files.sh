#!/usr/bin/env bash
# A FIFO or a device node where the copy should hold a regular file is
# never opened: the file differs (exit 1), a writer blocked on the FIFO
# stays blocked, and a device without a driver gives no open error.
#
#   special_files.sh MIRVEL_CHECK
set -euo pipefail
check=$1
dir=$(mktemp -d)
writer=
cleanup() {
  [[ -n $writer ]] && kill "$writer" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the check on control and copy; prints its exit status.
status() {
  local code=0
  "$check" --quiet --jobs 1 "$dir/control" "$dir/copy" 2>/dev/null || code=$?
  echo "$code"
}

mkdir "$dir/control" "$dir/copy"
echo data >"$dir/control/pipe"
mkfifo "$dir/copy/pipe"
# The writer's open blocks until someone opens the FIFO for reading.
bash -c 'exec 3>"$1"; exit 0' _ "$dir/copy/pipe" &
writer=$!
blocked() { [[ $(cat "/proc/$writer/wchan" 2>/dev/null) == wait_for_partner ]]; }
for _ in $(seq 100); do blocked && break; sleep 0.05; done
blocked || fail "the writer did not block on the FIFO"
[[ $(status) == 1 ]] || fail "a FIFO in the copy is not reported as differing"
sleep 0.2  # a writer the check let through has ended by now
kill -0 "$writer" 2>/dev/null || fail "the check opened the FIFO in the copy"
kill "$writer"
wait "$writer" 2>/dev/null || true
writer=
rm "$dir/copy/pipe" "$dir/control/pipe"

echo data >"$dir/control/device"
# Major 240 is for local use: no driver answers, so an open fails (ENXIO).
if ! mknod "$dir/copy/device" c 240 0 2>/dev/null; then
  echo "device node not made (needs root): FIFO case only"
  exit 0
fi
[[ $(status) == 1 ]] || fail "a device node in the copy is not reported as differing"
