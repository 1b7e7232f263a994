#!/usr/bin/env bash
# scripts/run in a copy of its repository where setup and cmake do nothing
# and build/bin holds the built programs:
#   run_test.sh SOURCE_DIR MIRVEL MIRVEL_CHECK
# With DISPLAY naming an X server that is not there it runs the headless
# demo instead of the window; with a display that answers it makes the demo
# trees, says their paths and starts the window.
set -euo pipefail
source_dir=$(realpath "$1")
mirvel=$(realpath "$2")
mirvel_check=$(realpath "$3")
source "$source_dir/tests/support/x_session.sh"
e2e_begin

repo=$work/repo
mkdir -p "$repo/scripts" "$repo/build/bin" "$work/path"
cp "$source_dir/scripts/run" "$repo/scripts/run"
printf '#!/bin/sh\nexit 0\n' > "$repo/scripts/setup"
printf '#!/bin/sh\nexit 0\n' > "$work/path/cmake"
# The demo's random bytes, all one byte: all "X", all 0xFF, all NUL. A
# fixed damaging byte would leave one of these copies exact.
cat > "$work/path/head" <<'EOF'
#!/bin/sh
if [ "$1" = -c ] && [ "$3" = /dev/urandom ]; then
  /usr/bin/head -c "$2" /dev/zero | tr '\0' "${DEMO_BYTE:-X}"
  exit
fi
exec /usr/bin/head "$@"
EOF
chmod +x "$repo/scripts/setup" "$work/path/cmake" "$work/path/head"
ln -s "$mirvel_check" "$repo/build/bin/mirvel-check"
run() { env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/path:$PATH" "$@" "$repo/scripts/run"; }

# An X display number that nothing serves.
n=100
while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
ln -sfn "$mirvel" "$repo/build/bin/mirvel"
for byte in X '\377' '\0'; do
  status=0
  out=$(run DISPLAY=:$n DEMO_BYTE="$byte" 2>&1) || status=$?
  [[ $status -eq 0 ]] || fail "no X server: exit $status: $out"
  grep -q "Reinstalling" <<<"$out" && fail "Qt's abort: $out"
  grep -qF "== mirvel-check build/demo/control build/demo/copy" <<<"$out" || fail "no demo run: $out"
  [[ $(grep -cF "Сравнение закончено. ОК!" <<<"$out") -eq 1 ]] ||
    fail "not the exact copy alone matched (bytes $byte): $out"
  grep -qF "(exit 1)" <<<"$out" || fail "the damaged copy was not found (bytes $byte): $out"
done
echo "ok: no X server answering, the headless demo finds the damage whatever the bytes"

# With a display: a stand-in window that says it started.
rm "$repo/build/bin/mirvel"
printf '#!/bin/sh\necho "window started"\n' > "$repo/build/bin/mirvel"
chmod +x "$repo/build/bin/mirvel"
x_session_start "$work" || fail "no display"
out=$(run DISPLAY="$DISPLAY" 2>&1) || fail "with a display: $out"
for tree in control copy damaged; do
  grep -qF "$repo/build/demo/$tree" <<<"$out" || fail "the path of $tree is not said: $out"
  [[ -d $repo/build/demo/$tree ]] || fail "no demo tree $tree"
done
grep -qx "window started" <<<"$out" || fail "the window did not start: $out"
grep -q "== mirvel-check" <<<"$out" && fail "the headless demo ran with a display: $out"
echo "ok: a display, the demo trees said and the window started"
