#!/usr/bin/env bash
# The real mirvel under Xvfb with openbox, driven by xdotool: a second copy
# refused, the warning for empty boxes, a run to success, the hourglass while
# a long comparison holds the program, a run to a difference, Alt with ы
# ending it, closing the idle window ending it, and during a long run the
# window moving, resizing and repainting, and «Выход» ending it at once.
#
#   end_to_end.sh MIRVEL CURSOR_PROBE [SHOT_DIR]
#
# With SHOT_DIR (or MIRVEL_SHOTS) set, a screenshot of each state is kept there.
set -euo pipefail
mirvel=$1
probe=$2
shots=${3:-${MIRVEL_SHOTS:-}}
work=$(mktemp -d)
source "$(dirname "$0")/../../support/x_session.sh"
cleanup() {
  x_session_end
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
  exit 1
}
pass() { echo "ok: $*"; }

# The program lives in its own folder: TREE.DAT goes there.
mkdir -p "$work/app"
cp "$mirvel" "$work/app/mirvel"
list=$work/app/TREE.DAT
x_session_start "$work" || fail "no display"

shot() {
  [[ -n $shots ]] || return 0
  mkdir -p "$shots"
  sleep 0.3
  import -window root "$work/root.png"
  # The main window with its frame, and what lies over it.
  convert "$work/root.png" -crop 473x353+404+336 +repage "$shots/$1.png"
}
# Waits for a visible window whose name matches, up to SECONDS (10); prints
# its id.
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
# Starts a run that ends in a box: keeps its screenshot, checks whether the
# list file is there (yes/no) and closes the box.
run_to_box() {  # shot name, list file there: yes/no
  start_run
  box=$(window '^Mirvel$') || fail "no box after the start ($1)"
  shot "$1"
  if [[ $2 == yes ]]; then [[ -e $list ]]; else [[ ! -e $list ]]; fi || fail "list file there: not $2 ($1)"
  xdotool windowactivate --sync "$box" key Return
  gone '^Mirvel$' || fail "the box did not close ($1)"
}

# Trees: control/ and an exact copy.
mkdir -p "$work/control/sub/deeper" "$work/copy"
for f in a.txt sub/b.bin sub/deeper/c.txt; do printf 'bytes of %s\n' "$f" >"$work/control/$f"; done
head -c 20000 /dev/urandom >"$work/control/sub/big.bin"
cp -a "$work/control/." "$work/copy/"

# Start: one window, 6800 x 5000 twips with its frame, centred.
"$work/app/mirvel" >"$work/first.log" 2>&1 &
first=$!
x_session_pids+=($first)
main=$(window '^Мирвель$') || fail "the main window did not open"
# The frame as the window manager reports it, once it has framed the window.
for _ in $(seq 100); do xprop -id "$main" _NET_FRAME_EXTENTS | grep -q = && break; sleep 0.1; done
xprop -id "$main" _NET_FRAME_EXTENTS | grep -q = || fail "the window manager did not frame the window"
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
"$work/app/mirvel" >"$work/second.log" 2>&1 &
second=$!
x_session_pids+=($second)
box=$(window '^Mirvel$') || fail "the second copy showed no box"
shot second_copy_refused
xdotool windowactivate --sync "$box" key Return
ended "$second" || fail "the second copy did not end"
kill -0 "$first" || fail "the first copy ended"
xwininfo -id "$main" | grep -q IsViewable || fail "the first copy's window went"
pass "second copy refused"

# Start with the boxes empty: the warning, and nothing written.
xdotool windowactivate --sync "$main"
run_to_box warning_no_control no
pass "empty boxes warned about"

# A run to success: the box, and the list file deleted.
xdotool windowactivate --sync "$main"
type_into 3000 540 "$work/control"
type_into 3000 1140 "$work/copy"
run_to_box run_success no
pass "run to success"

# A long comparison holds the program: the hourglass shows over the window
# all the while, and the default pointer is back when the run has ended.
mkdir -p "$work/long/control" "$work/long/copy"
truncate -s 1500M "$work/long/control/big.bin"
truncate -s 1500M "$work/long/copy/big.bin"
xdotool windowactivate --sync "$main"
type_into 3000 540 "$work/long/control"
type_into 3000 1140 "$work/long/copy"
xdotool mousemove --window "$main" $((client_w / 2)) $((3400 / 15))
sleep 0.3
idle=$("$probe")
start_run
busy=$idle
for _ in $(seq 50); do
  busy=$("$probe")
  [[ $busy != "$idle" ]] && break
  sleep 0.05
done
[[ $busy != "$idle" ]] || fail "no hourglass while the run held the program"
xdotool search --onlyvisible --name '^Mirvel$' >/dev/null 2>&1 && fail "the run ended too soon to tell"
box=$(window '^Mirvel$' 90) || fail "no box after the long run"
xdotool windowactivate --sync "$box" key Return
gone '^Mirvel$' || fail "the box did not close"
xdotool mousemove --window "$main" $((client_w / 2)) $((3400 / 15))
sleep 0.3
[[ $("$probe") == "$idle" ]] || fail "the hourglass stayed after the run"
pass "hourglass while the run held the program"
type_into 3000 540 "$work/control"
type_into 3000 1140 "$work/copy"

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

# Alt with ы ends the program at once; the list file stays. The keyboard is
# a Russian one now, so the letter has a key of its own.
setxkbmap -layout ru
sleep 0.3
xdotool windowactivate --sync "$main"
xdotool key alt+Cyrillic_yeru
ended "$first" || fail "Alt+ы did not end the program"
[[ -e $list ]] || fail "the list file went with the program"
pass "Alt+ы ended it"

# The copy that ended blocks no new one; closing its window while idle ends
# the process.
setxkbmap -layout us
"$work/app/mirvel" >"$work/third.log" 2>&1 &
third=$!
x_session_pids+=($third)
main=$(window '^Мирвель$') || fail "a new copy did not open after the first ended"
xdotool windowactivate --sync "$main"
xdotool key alt+F4
ended "$third" || fail "closing the window did not end the program"
pass "closing the idle window ended the program"
# A run over a huge file goes on on its own thread: the window moves, is
# resized and repaints meanwhile, and «Выход» ends the program at once.
truncate -s 64G "$work/long/control/big.bin"
truncate -s 64G "$work/long/copy/big.bin"
"$work/app/mirvel" >"$work/fourth.log" 2>&1 &
fourth=$!
x_session_pids+=($fourth)
main=$(window '^Мирвель$') || fail "a new copy did not open for the long run"
xdotool windowactivate --sync "$main"
sleep 0.5
type_into 3000 540 "$work/long/control"
type_into 3000 1140 "$work/long/copy"
start_run
sleep 1
xdotool search --onlyvisible --name '^Mirvel$' >/dev/null 2>&1 && fail "the long run ended too soon to tell"
# Moved: the window manager places it where it was asked to.
xdotool windowmove --sync "$main" 100 100
sleep 0.5
info=$(xwininfo -id "$main")
moved_x=$(field 'Absolute upper-left X') moved_y=$(field 'Absolute upper-left Y')
(( moved_x >= 100 && moved_x <= 100 + fl + 2 && moved_y >= 100 && moved_y <= 100 + ft + 2 )) ||
  fail "the window did not move during the run: at $moved_x,$moved_y"
# Resized: the strip it grew by is painted in the frame's grey.
xdotool windowsize --sync "$main" $((client_w + 200)) $(($(field Height) + 100))
sleep 0.5
info=$(xwininfo -id "$main")
grown_w=$(field Width) grown_h=$(field Height)
[[ $grown_w -eq $((client_w + 200)) ]] || fail "the window did not resize during the run: $grown_w wide"
import -window root "$work/during.png"
[[ -n $shots ]] && { mkdir -p "$shots"; cp "$work/during.png" "$shots/long_run_resized.png"; }
strip_x=$((moved_x + client_w + 100)) strip_y=$((moved_y + 2700 / 15))
pixel=$(convert "$work/during.png" -format "%[pixel:p{$strip_x,$strip_y}]" info:)
[[ $pixel == "srgb(192,192,192)" ]] || fail "the grown window was not repainted: $pixel at $strip_x,$strip_y"
kill -0 "$fourth" || fail "the program ended during the long run"
xdotool search --onlyvisible --name '^Mirvel$' >/dev/null 2>&1 && fail "the long run ended too soon to tell"
pass "during a long run the window moved, was resized and repainted"
# «Выход», where the layout put it in the grown window.
exit_x=$(( (grown_w * 15 - 1455 - 1455 - 300 + 1455 / 2) / 15 ))
exit_y=$(( (grown_h * 15 - 375 - 150 + 375 / 2) / 15 ))
xdotool mousemove --window "$main" "$exit_x" "$exit_y" click 1
for _ in $(seq 10); do kill -0 "$fourth" 2>/dev/null || break; sleep 0.1; done
kill -0 "$fourth" 2>/dev/null && fail "«Выход» did not end the program within a second of a long run"
pass "«Выход» ended the program within a second, in the middle of a long run"
echo "end to end: 9 passed, 0 failed"
