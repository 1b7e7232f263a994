#!/usr/bin/env bash
# The Debian package: made with cpack, checked by lintian, installed into
# this system, tried as the user nobody (who cannot write /usr/bin) with
# mirvel-check and with the window under Xvfb, and removed again.
#
#   package_test.sh BUILD_DIR
#
# Installs with apt-get (through sudo when not root); refuses to run when a
# mirvel package is installed already, so that the system is left as found.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
probe_program=$build/bin/layout_probe
source "$here/../support/x_session.sh"
e2e_begin
chmod 755 "$work"
installed=no
purge() {
  if [[ $installed == yes ]]; then
    "${sudo[@]}" dpkg --purge mirvel >"$work/purge.log" 2>&1 || cat "$work/purge.log" >&2
  fi
}
e2e_end_hooks+=(purge)

if dpkg-query -W -f='${Status}' mirvel 2>/dev/null | grep 'install ok installed' >/dev/null; then
  fail "a mirvel package is installed already: remove it first"
fi

# Made and checked.
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 || fail "cpack"
deb=$(ls "$work"/package/mirvel_*.deb)
pass "package $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep libqt6widgets6 >/dev/null || fail "no dependency on Qt Widgets computed"
dpkg-deb -f "$deb" Depends | grep libssl3 >/dev/null || fail "no dependency on OpenSSL's libcrypto computed"
dpkg-deb -f "$deb" Depends | grep qt6-translations-l10n >/dev/null || fail "no dependency on Qt's translations"
# libcrypto is mirvel-check's alone: the window does not link it.
objdump -p "$build/bin/mirvel-check" | grep 'NEEDED.*libcrypto' >/dev/null || fail "mirvel-check without libcrypto"
objdump -p "$build/bin/mirvel" | grep 'NEEDED.*libcrypto' >/dev/null && fail "the window links libcrypto"
dpkg-deb -f "$deb" Section | grep -x utils >/dev/null || fail "section"
status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root' "$work/lintian.log" || true
[[ $status -eq 0 ]] || fail "lintian reports errors"
pass "lintian: no errors"

# Installed.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install"
installed=yes
for f in /usr/bin/mirvel /usr/bin/mirvel-check /usr/share/applications/mirvel.desktop \
  /usr/share/icons/hicolor/scalable/apps/mirvel.svg /usr/share/man/man1/mirvel.1.gz; do
  [[ -e $f ]] || fail "$f not installed"
done
pass "installed"

# Run as nobody, with a home of its own.
home=$work/home
mkdir -p "$home" "$work/run"
chown 65534:65534 "$home" "$work/run"
chmod 700 "$work/run"
as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 \
    ${DISPLAY:+DISPLAY=$DISPLAY} "$@"
}
as_nobody test -w /usr/bin && fail "nobody can write /usr/bin"

mkdir -p "$work/control/sub" "$work/copy"
for f in a.txt sub/b.bin; do printf 'bytes of %s\n' "$f" >"$work/control/$f"; done
cp -a "$work/control/." "$work/copy/"
cp -a "$work/control" "$work/damaged"
printf 'changed\n' >"$work/damaged/sub/b.bin"
chmod -R a+rX "$work/control" "$work/copy" "$work/damaged"

code=0
out=$(as_nobody mirvel-check "$work/control" "$work/copy" 2>"$work/check.log") || code=$?
[[ $code -eq 0 && $out == 'Сравнение закончено. ОК!' ]] || fail "mirvel-check on a copy: exit $code, '$out'"
code=0
out=$(as_nobody mirvel-check "$work/control" "$work/damaged" 2>"$work/check.log") || code=$?
[[ $code -eq 1 && $out == *sub/b.bin* ]] || fail "mirvel-check on a damaged copy: exit $code, '$out'"
code=0
out=$(as_nobody mirvel-check --write-sums "$work/home/sums" "$work/control" 2>"$work/check.log") &&
  as_nobody mirvel-check -q --check-sums "$work/home/sums" "$work/copy" 2>>"$work/check.log" || code=$?
[[ $code -eq 0 ]] || fail "installed manifests: exit $code, '$out' $(cat "$work/check.log")"
pass "installed mirvel-check: a success and a difference, a manifest written and checked"

# The window: its list goes to nobody's state folder.
x_session_start "$work" || fail "no display"
list=$home/.local/state/mirvel/TREE.DAT
as_nobody mirvel >"$work/mirvel.log" 2>&1 &
window=$!
x_session_pids+=($window)
main=$(window '^Мирвель$') || fail "the installed window did not open"
frame "$main" >/dev/null || fail "the window manager did not frame the installed window"

layout_type "$main" txtInp "$work/control"
layout_type "$main" txtOut "$work/damaged"
layout_click "$main" main cmdStart
wait_until 5 test -e "$list" || fail "no list at $list after a difference"
still_open '^Mirvel$' && fail "a box after a difference"
[[ -e $list ]] || fail "the list went after a difference"
[[ $(stat -c %a "$(dirname "$list")") == 700 ]] || fail "the state folder is not private"
[[ ! -e /usr/bin/TREE.DAT ]] || fail "a list in /usr/bin"
pass "installed window: a difference, its list kept in $list"

layout_type "$main" txtOut "$work/copy"
layout_click "$main" main cmdStart
box=$(window '^Mirvel$') || fail "no box after a run that succeeds"
[[ ! -e $list ]] || fail "the list stayed after success"
keys "$box" Return
gone '^Mirvel$' || fail "the box did not close"
keys "$main" alt+F4
ended "$window" || fail "the window did not end"
pass "installed window: a success, its list deleted"

"${sudo[@]}" dpkg --purge mirvel >"$work/purge.log" 2>&1 || fail "dpkg --purge"
installed=no
[[ ! -e /usr/bin/mirvel ]] || fail "the package left /usr/bin/mirvel"
pass "package removed"
