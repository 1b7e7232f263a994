#!/usr/bin/env bash
# «Все различия» in the real mirvel under Xvfb with openbox, driven by
# xdotool: the button absent at start; a run to the first finding, in a
# folder the copy lacks, before three findings around equal files; Alt+В
# opening «Различия», at its size and centred; Enter on the first row, the
# folder's, asking the file manager (a stand-in xdg-open that records its
# argument) for the copy's folder, and with none a box; a title's click
# sorting by its column, again the other way (the first row's path copied
# from its context menu); the save dialog; Alt+К putting exactly the
# records of mirvel-check --all on the clipboard, in list order; Esc closing
# it; «Показывать лишнее в копии» applying from the next check, whose
# records hold what only the copy holds; the button absent after a success;
# during a slow file the caption with the share done, the program's name
# again at the box; during a long continued check the share in the
# caption, the hourglass over the main window only, and «Выход» ending the
# program within a second.
#
#   findings_end_to_end.sh MIRVEL LAYOUT_PROBE [SHOT_DIR]
#
# LAYOUT_PROBE tells where the windows' layout puts a control. With SHOT_DIR
# (or MIRVEL_SHOTS) set, screenshots go there.
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
e2e_begin "$@"
x_session_start "$work" || fail "no display"

mkdir -p "$work/app"
cp "$program" "$work/app/mirvel"
list=$work/app/TREE.DAT
# In list order: the folder m, which the copy lacks, with three files; then
# three findings around equal files: a differs, b is missing in the copy, d
# differs.
mkdir -p "$work/control/s" "$work/copy/s" "$work/control/m/n"
for f in 0 c e s/f; do printf 'same %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done
for f in m/1 m/2 m/n/3; do printf 'only here' >"$work/control/$f"; done
printf one >"$work/control/a"
printf two >"$work/copy/a"
printf 'only here' >"$work/control/b"
printf four >"$work/control/d"
printf five >"$work/copy/d"
printf 'only in the copy' >"$work/copy/z-only"
records=$'missing\tm/n/3\nmissing\tm/1\nmissing\tm/2\ndiffers\ta\nmissing\tb\ndiffers\td'
# The only file manager: a stand-in xdg-open that records its arguments. No
# session bus offers the desktop's.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
unset DBUS_SESSION_BUS_ADDRESS
opened_is() { [[ $(cat "$work/opened" 2>/dev/null) == "$1" ]]; }

# Whether the bottom row's left, where «Все различия» stands when shown,
# holds nothing but the frame's grey.
button_absent() { layout_blank "$main" main cmdAll; }
button_shown() { ! button_absent; }
# Alt+В, with the Russian keyboard's own key for the letter.
alt_ve() { keys "$main" alt+Cyrillic_ve; }
# The clipboard's text, once it holds the records.
clipboard_is() { [[ $(xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }

PATH=$work/bin "$work/app/mirvel" >"$work/mirvel.log" 2>&1 &
first=$!
x_session_pids+=($first)
main=$(window '^Мирвель$') || fail "the main window did not open"
frame "$main" >/dev/null || fail "the window manager did not frame the window"
read -r _ _ client_w client_h < <(client "$main")
# The pointer over the main window while nothing runs.
xdotool mousemove --window "$main" $((client_w / 2)) 20
wait_until 5 pointer_at "$main" $((client_w / 2)) 20 || fail "the pointer did not reach the main window"
idle=$(pointer)
layout ru
button_absent || fail "«Все различия» shows at start"
alt_ve
! still_open '^Различия' || fail "Alt+В opened «Различия» at start"
pass "no «Все различия» at start"

layout us
layout_type "$main" txtInp "$work/control"
layout_type "$main" txtOut "$work/copy"
layout ru
layout_click "$main" main cmdStart
wait_until 10 button_shown || fail "no «Все различия» after a difference"
[[ -e $list ]] || fail "no list kept after the difference"
shot "$main" findings_main_window
alt_ve
findings=$(window '^Различия') || fail "Alt+В did not open «Различия»"
# 9000 x 6000 twips with its frame, centred on 1280 x 1024.
read -r x y w h < <(outer "$findings")
((w == 600 && h == 400 && 2 * x + w >= 1278 && 2 * x + w <= 1282 &&
  2 * y + h >= 1022 && 2 * y + h <= 1026)) || fail "«Различия» ${w}x$h at $x,$y"
sleep 1
shot "$findings" findings_window
# Enter on the first row, current from the start: the copy's folder, where
# m is missing.
keys "$findings" Return
wait_until 5 opened_is "$work/copy" || fail "the file manager was asked for: $(cat "$work/opened" 2>&1)"
pass "Enter on the first row asked the file manager for the copy's folder"

# The first row's path in the copy, from its context menu.
first_path() {
  keys "$findings" ctrl+Home Menu
  sleep 0.5
  xdotool key --clearmodifiers Cyrillic_pe
}
# «Что»'s title sorts by it, a second click the other way.
read -r lx ly _ _ < <(layout_place "$findings" findings lstFindings)
click_at "$findings" $((lx + 20)) $((ly + 10))
first_path
wait_until 5 clipboard_is "$work/copy/a" || fail "sorted, first: $(xclip -o -selection clipboard 2>&1)"
shot "$findings" findings_window_sorted
click_at "$findings" $((lx + 20)) $((ly + 10))
first_path
wait_until 5 clipboard_is "$work/copy/m" || fail "the other way, first: $(xclip -o -selection clipboard 2>&1)"
pass "a title's click sorts by its column, again the other way"

# No file manager at all: a box.
rm "$work/bin/xdg-open"
keys "$findings" Return
box=$(window '^Mirvel$') || fail "no box when nothing opens a folder"
shot "$box" findings_no_file_manager
keys "$box" Return
gone '^Mirvel$' || fail "the box did not close"
pass "with no file manager a box"

# The save dialog, Qt's own, in Russian (its buttons: the window test).
keys "$findings" alt+Cyrillic_es
save=$(window '^Сохранить') || fail "Alt+С opened no save dialog"
shot "$save" findings_save_dialog
keys "$save" Escape
gone '^Сохранить' || fail "Esc did not close the save dialog"

keys "$findings" alt+Cyrillic_ka
wait_until 5 clipboard_is "$records" || fail "Alt+К gave: $(xclip -o -selection clipboard 2>&1)"
[[ -e $list ]] || fail "the list went after the continued check"
pass "«Различия»: every finding in list order, copied as mirvel-check --all's records"
keys "$findings" Escape
gone '^Различия' || fail "Esc did not close «Различия»"
pass "Esc closed «Различия»"

# What only the copy holds: ticked, the box applies from the next check,
# which puts the copy's own file among the records in its place.
alt_ve
findings=$(window '^Различия') || fail "«Различия» did not open again"
keys "$findings" alt+Cyrillic_el
sleep 0.5
shot "$findings" findings_extras_next
keys "$findings" Escape
gone '^Различия' || fail "Esc did not close «Различия»"
alt_ve
findings=$(window '^Различия') || fail "«Различия» did not open with the box ticked"
copied() { keys "$findings" alt+Cyrillic_ka && sleep 0.2 && clipboard_is "$1"; }
wait_until 10 copied "$records"$'\nextra\tz-only' ||
  fail "with the box ticked Alt+К gave: $(xclip -o -selection clipboard 2>&1)"
keys "$findings" alt+Cyrillic_el
sleep 0.5  # the box's click takes a moment, and an Esc within it ends only the click
keys "$findings" Escape
gone '^Различия' || fail "Esc did not close «Различия»"
alt_ve
findings=$(window '^Различия') || fail "«Различия» did not open with the box unticked"
wait_until 10 copied "$records" || fail "unticked, Alt+К gave: $(xclip -o -selection clipboard 2>&1)"
keys "$findings" Escape
gone '^Различия' || fail "Esc did not close «Различия»"
pass "«Показывать лишнее в копии»: from the next check on, its records hold what only the copy holds"

# A success: the button goes.
layout us
layout_type "$main" txtOut "$work/control"
layout_click "$main" main cmdStart
box=$(window '^Mirvel$') || fail "no box after a success"
keys "$box" Return
gone '^Mirvel$' || fail "the box did not close"
button_absent || fail "«Все различия» after a success"
layout ru
alt_ve
! still_open '^Различия' || fail "Alt+В opened «Различия» after a success"
pass "no «Все различия» after a success"

# A slow file: from two seconds on the caption shows the share of bytes
# done, and it is the program's name again once the run has ended.
if slow_mount "$work/slow" $((32 << 20)) 6; then
  mkdir -p "$work/slow-copy"
  truncate -s 32M "$work/slow-copy/slow.bin"
  layout us
  layout_type "$main" txtInp "$work/slow"
  layout_type "$main" txtOut "$work/slow-copy"
  layout_click "$main" main cmdStart
  ! wait_until 1 caption_is "$main" ' %$' || fail "a share before two seconds"
  wait_until 5 caption_is "$main" '^Мирвель — [0-9]+ %$' ||
    fail "no share in the caption: $(xdotool getwindowname "$main")"
  shot "$main" main_window_share
  box=$(window '^Mirvel$' 20) || fail "no box after the slow file"
  caption_is "$main" '^Мирвель$' || fail "the caption at the box: $(xdotool getwindowname "$main")"
  keys "$box" Return
  gone '^Mirvel$' || fail "the box did not close"
  pass "during a slow file the caption showed the share done, then the name again"
  layout_type "$main" txtInp "$work/control"
else
  echo "skipped: the caption during a slow file (no FUSE)"
fi

# A long continued check: a huge pair after the first finding. «Выход»
# ends the program within a second.
truncate -s 64G "$work/control/c" "$work/copy/c"
layout us
layout_type "$main" txtOut "$work/copy"
layout_click "$main" main cmdStart
wait_until 10 button_shown || fail "no «Все различия» before the long check"
layout ru
alt_ve
findings=$(window '^Различия') || fail "«Различия» did not open for the long check"
wait_until 5 caption_is "$main" '^Мирвель — [0-9]+ %$' ||
  fail "no share in the caption during the long check: $(xdotool getwindowname "$main")"
sleep 1.2
shot "$findings" findings_progress
# Moved off the main window, which it covers when both are centred.
xdotool windowmove --sync "$findings" 0 700
still_running "$first" || fail "the program ended during the long check"
xdotool mousemove --window "$main" $((client_w / 2)) 20
hourglass() { [[ $(pointer) != "$idle" ]]; }
wait_until 5 hourglass || fail "no hourglass over the main window during the long check"
xdotool mousemove --window "$findings" 300 100
wait_until 5 pointer_at "$findings" 300 100 || fail "the pointer did not reach «Различия»"
sleep 0.3  # an hourglass the program gave «Различия» on the motion shows by now
[[ $(pointer) == "$idle" ]] || fail "the hourglass over «Различия»"
pass "the hourglass over the main window, not over «Различия»"
layout_click "$main" main cmdExit
ended "$first" 1 || fail "«Выход» did not end the program within a second"
pass "«Выход» during a long continued check ended the program within a second"
