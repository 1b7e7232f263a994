#!/usr/bin/env bash
# Runs a test program as the unprivileged user nobody, for what root never
# meets: directories that cannot be listed.
#
#   unprivileged.sh TEST_PROGRAM [ARGS...]
set -euo pipefail
program=$1
shift
if [[ $(id -u) -ne 0 ]]; then
  exec "$program" "$@"
fi
# A copy nobody can run, with a home of its own.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/tests"
mkdir "$dir/home" "$dir/run"
chown 65534:65534 "$dir/home" "$dir/run"
chmod 700 "$dir/run"
chmod 755 "$dir" "$dir/tests"
cd "$dir/home"
setpriv --reuid=65534 --regid=65534 --clear-groups \
  env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" TMPDIR=/tmp QT_QPA_PLATFORM=offscreen "$dir/tests" "$@"
