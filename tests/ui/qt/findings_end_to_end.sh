#!/usr/bin/env bash
# «Все различия» in the real mirvel under Xvfb with openbox, driven by
# xdotool: the button absent at start; a run to the first of three findings
# around equal files; Alt+В opening «Различия», at its size and centred;
# Alt+К putting exactly the three records of mirvel-check --all on the
# clipboard, in list order; Esc closing it; the button absent after a
# success; during a long continued check the hourglass over the main window
# only, and «Выход» ending the program within a second.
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
# Three findings around equal files, in list order: a differs, b is missing
# in the copy, d differs.
mkdir -p "$work/control/s" "$work/copy/s"
for f in 0 c e s/f; do printf 'same %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done
printf one >"$work/control/a"
printf two >"$work/copy/a"
printf 'only here' >"$work/control/b"
printf four >"$work/control/d"
printf five >"$work/copy/d"
records=$'differs\ta\nmissing\tb\ndiffers\td'

# Whether the bottom row's left, where «Все различия» stands when shown,
# holds nothing but the frame's grey.
button_absent() {
  local x y w h cx cy
  read -r cx cy _ _ < <(client "$main")
  read -r x y w h < <(layout_place "$main" main cmdAll)
  import -window root "$work/row.png"
  [[ $(convert "$work/row.png" -crop "${w}x${h}+$((cx + x))+$((cy + y))" +repage -format '%k' info:) == 1 ]]
}
button_shown() { ! button_absent; }
# Alt+В, with the Russian keyboard's own key for the letter.
alt_ve() { keys "$main" alt+Cyrillic_ve; }
# The clipboard's text, once it holds the records.
clipboard_is() { [[ $(xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }

"$work/app/mirvel" >"$work/mirvel.log" 2>&1 &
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
keys "$findings" alt+Cyrillic_ka
wait_until 5 clipboard_is "$records" || fail "Alt+К gave: $(xclip -o -selection clipboard 2>&1)"
[[ -e $list ]] || fail "the list went after the continued check"
pass "«Различия»: the three findings in list order, copied as mirvel-check --all's records"
keys "$findings" Escape
gone '^Различия' || fail "Esc did not close «Различия»"
pass "Esc closed «Различия»"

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
