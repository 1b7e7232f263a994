#!/usr/bin/env bash
# The real mirvel under Xvfb with openbox, driven by xdotool: a second copy
# refused, a run to success, a run to a difference, Alt with ы ending it.
#
#   end_to_end.sh MIRVEL [SHOT_DIR]
#
# With SHOT_DIR (or MIRVEL_SHOTS) set, a screenshot of each state is kept there.
set -euo pipefail
mirvel=$1
shots=${2:-${MIRVEL_SHOTS:-}}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# The program lives in its own folder: TREE.DAT goes there.
mkdir -p "$work/app" "$work/run"
chmod 700 "$work/run"
cp "$mirvel" "$work/app/mirvel"
list=$work/app/TREE.DAT

# A display of our own, and a window manager on it.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
exec 3>&-
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb LANG=C.UTF-8
unset SESSION_MANAGER

shot() {
  [[ -n $shots ]] || return 0
  mkdir -p "$shots"
  sleep 0.3
  import -window root "$work/root.png"
  # The main window with its frame, and what lies over it.
  convert "$work/root.png" -crop 560x420+360+290 +repage "$shots/$1.png"
}
# Waits for a visible window whose name matches; prints its id.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
ended() {  # pid: waits up to 5 s for it to end
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
# Clicks at a point of the main window's client area given in twips (96 dpi).
click() { xdotool mousemove --window "$main" $(($1 / 15)) $(($2 / 15)) click 1; }
type_into() {  # twips left top, text
  click "$1" "$2"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 2 "$3"
}
start_run() { click $(( (client_w * 15) / 2 )) 3400; }

# Trees: control/ and an exact copy.
mkdir -p "$work/control/sub/deeper" "$work/copy"
for f in a.txt sub/b.bin sub/deeper/c.txt; do printf 'bytes of %s\n' "$f" >"$work/control/$f"; done
head -c 20000 /dev/urandom >"$work/control/sub/big.bin"
cp -a "$work/control/." "$work/copy/"

# Start: one window, 6800 x 5000 twips with its frame, centred.
"$work/app/mirvel" &
first=$!
pids+=($first)
main=$(window '^Мирвель$') || fail "the main window did not open"
# The frame as the window manager reports it, once it has framed the window.
for _ in $(seq 50); do xprop -id "$main" _NET_FRAME_EXTENTS | grep -q = && break; sleep 0.1; done
sleep 0.5
read -r fl fr ft fb < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
info=$(xwininfo -id "$main")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
client_w=$(field Width)
outer_w=$((client_w + fl + fr)) outer_h=$(($(field Height) + ft + fb))
[[ $outer_w -eq 453 && $outer_h -eq 333 ]] || fail "outer size ${outer_w}x${outer_h}, not 453x333"
left=$(($(field 'Absolute upper-left X') - fl)) top=$(($(field 'Absolute upper-left Y') - ft))
(( left >= 412 && left <= 415 && top >= 344 && top <= 347 )) || fail "not centred: frame at $left,$top"
pass "main window ${outer_w}x${outer_h} with its frame, at $left,$top"
shot main_window_start

# A second copy says so, and ends; the first goes on.
"$work/app/mirvel" &
second=$!
pids+=($second)
box=$(window '^Mirvel$') || fail "the second copy showed no box"
shot second_copy_refused
xdotool windowactivate --sync "$box" key Return
ended "$second" || fail "the second copy did not end"
kill -0 "$first" || fail "the first copy ended"
[[ $(xdotool search --onlyvisible --name '^Мирвель$' | wc -l) -eq 1 ]] || fail "windows changed"
pass "second copy refused"

# A run to success: the box, and the list file deleted.
xdotool windowactivate --sync "$main"
type_into 3000 540 "$work/control"
type_into 3000 1140 "$work/copy"
start_run
box=$(window '^Mirvel$') || fail "no box after the run"
shot run_success
[[ ! -e $list ]] || fail "the list file stayed after success"
xdotool windowactivate --sync "$box" key Return
gone '^Mirvel$' || fail "the box did not close"
pass "run to success"

# A run to a difference: no box, the label names it, the list file stays.
printf 'bytes of sub/b.bin, changed\n' >"$work/copy/sub/b.bin"
xdotool windowactivate --sync "$main"
start_run
for _ in $(seq 50); do [[ -e $list ]] && break; sleep 0.1; done
sleep 1
! xdotool search --onlyvisible --name '^Mirvel$' >/dev/null 2>&1 || fail "a box after a difference"
[[ -e $list ]] || fail "the list file was deleted after a difference"
shot run_difference
pass "run to a difference"

# Alt with ы ends the program at once; the list file stays.
xdotool windowactivate --sync "$main"
xdotool key alt+Cyrillic_yeru
ended "$first" || fail "Alt+ы did not end the program"
[[ -e $list ]] || fail "the list file went with the program"
pass "Alt+ы ended it"
echo "end to end: 4 passed, 0 failed"
