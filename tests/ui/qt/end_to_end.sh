#!/usr/bin/env bash
# The real mirvel under Xvfb with openbox, driven by xdotool: a second copy
# refused, the warning for empty boxes, a run to success, the hourglass while
# a long comparison holds the program, a run to a difference, Alt with ы
# ending it, closing the idle window ending it, maximizing from the first
# size, and during a long run the window moving, resizing and repainting,
# the boxes taking no typing or pasting, and «Выход» ending it at once.
#
#   end_to_end.sh MIRVEL LAYOUT_PROBE [SHOT_DIR]
#
# LAYOUT_PROBE tells where the windows' layout puts a control. With SHOT_DIR
# (or MIRVEL_SHOTS) set, a screenshot of each state is kept there.
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
e2e_begin "$@"

# The program lives in its own folder: TREE.DAT goes there.
mkdir -p "$work/app"
cp "$program" "$work/app/mirvel"
list=$work/app/TREE.DAT
x_session_start "$work" || fail "no display"

start_run() { layout_click "$main" main cmdStart; }
# Starts a run that ends in a box: keeps its screenshot, checks whether the
# list file is there (yes/no) and closes the box.
run_to_box() {  # shot name, list file there: yes/no
  start_run
  box=$(window '^Mirvel$') || fail "no box after the start ($1)"
  shot "$main" "$1"
  if [[ $2 == yes ]]; then [[ -e $list ]]; else [[ ! -e $list ]]; fi || fail "list file there: not $2 ($1)"
  keys "$box" Return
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
read -r fl fr ft fb < <(frame "$main") || fail "the window manager did not frame the window"
# Framed, it is placed: the frame's place settles once the manager has
# moved it there.
centred() {
  read -r left top outer_w outer_h < <(outer "$main")
  [[ $outer_w -eq 453 && $outer_h -eq 333 ]] && ((left >= 412 && left <= 415 && top >= 344 && top <= 347))
}
wait_until 5 centred || fail "not 453x333 centred: ${outer_w}x${outer_h} at $left,$top"
read -r _ _ client_w _ < <(client "$main")
pass "main window ${outer_w}x${outer_h} with its frame, at $left,$top"
shot "$main" main_window_start

# Maximized from its first size by the title bar's button, four times over:
# it fills the screen every time, and the same button gives the first size
# back. (openbox's buttons at the right: iconify, maximize, close.)
title_button() {
  local x y w
  read -r x y w _ < <(client "$main")
  xdotool mousemove $((x + w + fr - 30)) $((y - ft / 2)) click 1
}
maximized() {
  local state
  state=$(xprop -id "$main" _NET_WM_STATE)
  [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]] &&
    [[ $(client "$main" | cut -d' ' -f3) == 1280 ]]
}
outer_is() { [[ $(outer "$main" | cut -d' ' -f3,4) == "$1 $2" ]]; }
for try in 1 2 3 4; do
  title_button
  wait_until 3 maximized || fail "maximize $try of 4: not maximized, at $(outer "$main")"
  sleep 0.5  # a resize that would cancel it comes after the state change
  maximized || fail "maximize $try of 4 undone: at $(outer "$main")"
  title_button
  wait_until 3 outer_is 453 333 || fail "restored after maximize $try: at $(outer "$main")"
done
pass "maximized 4 times from the first size, restored each time"

# A second copy says so, and ends; the first goes on.
"$work/app/mirvel" >"$work/second.log" 2>&1 &
second=$!
x_session_pids+=($second)
box=$(window '^Mirvel$') || fail "the second copy showed no box"
shot "$main" second_copy_refused
keys "$box" Return
ended "$second" || fail "the second copy did not end"
kill -0 "$first" || fail "the first copy ended"
xwininfo -id "$main" | grep IsViewable >/dev/null || fail "the first copy's window went"
pass "second copy refused"

# Start with the boxes empty: the warning, and nothing written.
run_to_box warning_no_control no
pass "empty boxes warned about"

# A run to success: the box, and the list file deleted.
layout_type "$main" txtInp "$work/control"
layout_type "$main" txtOut "$work/copy"
run_to_box run_success no
pass "run to success"

# A long comparison holds the program: the hourglass shows over the window
# all the while, and the default pointer is back when the run has ended.
mkdir -p "$work/long/control" "$work/long/copy"
truncate -s 2G "$work/long/control/big.bin"
truncate -s 2G "$work/long/copy/big.bin"
layout_type "$main" txtInp "$work/long/control"
layout_type "$main" txtOut "$work/long/copy"
# The pointer over the start button, as the program sets it when it next
# handles the motion.
over_start() { xdotool mousemove --window "$main" $(layout_middle "$main" main cmdStart); }
over_start
wait_until 5 pointer_at "$main" $(layout_middle "$main" main cmdStart) || fail "the pointer did not reach «Старт»"
idle=$(pointer)
start_run
busy_pointer() { [[ $(pointer) != "$idle" ]]; }
wait_until 3 busy_pointer || fail "no hourglass while the run held the program"
visible_window '^Mirvel$' >/dev/null && fail "the run ended too soon to tell"
box=$(window '^Mirvel$' 90) || fail "no box after the long run"
keys "$box" Return
gone '^Mirvel$' || fail "the box did not close"
over_start
wait_until 3 not busy_pointer || fail "the hourglass stayed after the run"
pass "hourglass while the run held the program"
layout_type "$main" txtInp "$work/control"
layout_type "$main" txtOut "$work/copy"

# A run to a difference: no box, the label names it, the list file stays.
printf 'bytes of sub/b.bin, changed\n' >"$work/copy/sub/b.bin"
start_run
wait_until 5 test -e "$list" || fail "no list file after a difference"
! still_open '^Mirvel$' || fail "a box after a difference"
[[ -e $list ]] || fail "the list file was deleted after a difference"
shot "$main" run_difference
pass "run to a difference"

# Alt with ы ends the program at once; the list file stays. The keyboard is
# a Russian one now, so the letter has a key of its own.
layout ru
keys "$main" alt+Cyrillic_yeru
ended "$first" || fail "Alt+ы did not end the program"
[[ -e $list ]] || fail "the list file went with the program"
pass "Alt+ы ended it"

# The copy that ended blocks no new one; closing its window while idle ends
# the process.
layout us
"$work/app/mirvel" >"$work/third.log" 2>&1 &
third=$!
x_session_pids+=($third)
main=$(window '^Мирвель$') || fail "a new copy did not open after the first ended"
keys "$main" alt+F4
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
frame "$main" >/dev/null || fail "the window manager did not frame the new copy"
layout_type "$main" txtInp "$work/long/control"
layout_type "$main" txtOut "$work/long/copy"
over_start
wait_until 5 pointer_at "$main" $(layout_middle "$main" main cmdStart) || fail "the pointer did not reach «Старт»"
idle=$(pointer)
start_run
wait_until 3 busy_pointer || fail "no hourglass: the long run did not start"
# Moved: the window manager places it where it was asked to.
xdotool windowmove --sync "$main" 100 100
moved() {
  read -r moved_x moved_y _ < <(client "$main")
  ((moved_x >= 100 && moved_x <= 100 + fl + 2 && moved_y >= 100 && moved_y <= 100 + ft + 2))
}
wait_until 5 moved || fail "the window did not move during the run: at $moved_x,$moved_y"
# Resized: the strip it grew by is painted in the frame's grey.
read -r _ _ _ client_h < <(client "$main")
xdotool windowsize --sync "$main" $((client_w + 200)) $((client_h + 100))
sized "$main" $((client_w + 200)) $((client_h + 100)) ||
  fail "the window did not resize during the run: $(client "$main" | cut -d' ' -f3,4)"
strip_x=$((moved_x + client_w + 100)) strip_y=$((moved_y + 2700 / 15))
repainted() {
  import -window root "$work/during.png"
  pixel=$(convert "$work/during.png" -format "%[pixel:p{$strip_x,$strip_y}]" info:)
  [[ $pixel == "srgb(192,192,192)" ]]
}
wait_until 5 repainted || fail "the grown window was not repainted: $pixel at $strip_x,$strip_y"
[[ -n $shots ]] && { mkdir -p "$shots"; cp "$work/during.png" "$shots/long_run_resized.png"; }
kill -0 "$fourth" || fail "the program ended during the long run"
visible_window '^Mirvel$' >/dev/null && fail "the long run ended too soon to tell"
pass "during a long run the window moved, was resized and repainted"
# The boxes keep the texts being checked: typed, deleted and pasted into,
# each still holds its folder, as copying its whole text shows.
clipboard_is() { [[ $(xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }
for box in "txtInp $work/long/control" "txtOut $work/long/copy"; do
  read -r name held <<<"$box"
  printf pasted | xclip -selection clipboard
  layout_click "$main" main "$name"
  xdotool key --clearmodifiers End BackSpace
  xdotool type --delay 2 typed
  xdotool key --clearmodifiers ctrl+v ctrl+a ctrl+c
  wait_until 5 clipboard_is "$held" ||
    fail "during the run $name holds $(xclip -o -selection clipboard 2>&1)"
done
visible_window '^Mirvel$' >/dev/null && fail "the long run ended too soon to tell"
pass "during a long run the boxes took no typing or pasting"
# «Выход», where the layout puts it in the grown window.
layout_click "$main" main cmdExit
ended "$fourth" 1 || fail "«Выход» did not end the program within a second of a long run"
pass "«Выход» ended the program within a second, in the middle of a long run"
echo "end to end: 11 passed, 0 failed"
