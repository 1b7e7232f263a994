#!/usr/bin/env bash
# «Все различия» in mirvel.exe under wine on Xvfb with openbox, driven by
# xdotool: the button absent at start; a run to the first of three findings
# around equal files; Alt+В opening «Различия», at its size and centred,
# with the three rows in list order; Alt+К putting exactly the three records
# of mirvel-check --all on the clipboard, CR LF ended; Esc closing it; the
# button absent after a success; during a long continued check the
# hourglass over the main window only, and «Выход» ending the program
# within a second.
#
#   findings_end_to_end.sh MIRVEL_EXE WINDOW_PROBE_EXE [SHOT_DIR]
#
# WINDOW_PROBE_EXE reads the windows, and the clipboard, from outside. With
# SHOT_DIR (or MIRVEL_SHOTS) set, screenshots go there; WINE names the wine
# loader (default: wine).
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
e2e_begin "$@"

x_session_start "$work" || fail "no display"
wine_prefix_make || fail "no wine prefix"
wine_server_start

mkdir -p "$work/app" "$work/control/s" "$work/copy/s"
cp "$program" "$work/app/mirvel.exe"
list=$work/app/TREE.DAT
# Three findings around equal files, in list order: a differs, b is missing
# in the copy, d differs.
for f in 0 c e s/f; do printf 'same %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done
printf one >"$work/control/a"
printf two >"$work/copy/a"
printf 'only here' >"$work/control/b"
printf four >"$work/control/d"
printf five >"$work/copy/d"

M=Мирвель
F=Различия
cmdInp=101 txtInp=102 txtOut=104 cmdStart=105 cmdExit=107 lblMsg=108 cmdAll=109
lstFindings=400 lblStatus=401

type_into() {  # control id, text: plain ASCII
  click "$main" "$M" "$1"
  focused "$M" "$1" || fail "the click gave control $1 no focus"
  xdotool key --clearmodifiers End shift+Home BackSpace
  xdotool type --delay 20 "$2"
  text_becomes "$M" "$1" "$2" || fail "typed $2, box holds $(text "$M" "$1")"
}
shown_is() { [[ $(probe visible "$M" $cmdAll) == "$1" ]]; }
rows_are() { [[ $(probe items "$F" $lstFindings) == "$1" ]]; }
clipboard_is() {
  "$wine" "$probe_program" clipboard >"$work/clipboard" 2>/dev/null && cmp -s "$work/clipboard" "$1"
}

"$wine" "$work/app/mirvel.exe" >"$work/mirvel.log" 2>&1 &
first=$!
x_session_pids+=($first)
main=$(window "^$M\$") || fail "the main window did not open"
focused "$M" "$cmdInp" || fail "the new window takes no keys"
[[ $(answer visible "$M" $cmdAll) == 0 ]] || fail "«Все различия» shows at start"
[[ $(text "$M" $cmdAll) == "&Все различия" ]] || fail "button text: $(text "$M" $cmdAll)"
type_into $txtInp "$(win_path "$work/control")"
type_into $txtOut "$(win_path "$work/copy")"
# The Russian keyboard: the access keys' letters have keys of their own.
layout ru
win_keys "$main" "$M" alt+Cyrillic_ve
! still_open "^$F\$" || fail "Alt+В opened «Различия» at start"
pass "no «Все различия» at start"

click "$main" "$M" $cmdStart
text_matches "$M" $lblMsg "*Несовпадение файлов" 10 || fail "no difference: $(text "$M" $lblMsg)"
wait_until 5 shown_is 1 || fail "no «Все различия» after a difference"
# In the bottom row under the left-hand buttons, the size of «Выход».
[[ $(probe place "$M" $cmdAll | cut -d' ' -f2-) == $(probe place "$M" $cmdExit | cut -d' ' -f2-) &&
   $(probe place "$M" $cmdAll | cut -d' ' -f1) == $(probe place "$M" $cmdInp | cut -d' ' -f1) ]] ||
  fail "«Все различия» at $(probe place "$M" $cmdAll)"
shot "$main" windows_findings_main_window
label=$(text "$M" $lblMsg)
win_keys "$main" "$M" alt+Cyrillic_ve
findings=$(window "^$F\$") || fail "Alt+В did not open «Различия»"
# 9000 x 6000 twips with its frame, centred on 1280 x 1024.
read -r left top w h < <(answer outer "$F")
((w == 600 && h == 400 && 2 * left + w >= 1279 && 2 * left + w <= 1281 &&
  2 * top + h >= 1023 && 2 * top + h <= 1025)) || fail "«Различия» ${w}x$h at $left,$top"
text_becomes "$F" $lblStatus "Различий: 2, отсутствует: 1, не проверено: 0" 10 ||
  fail "status: $(text "$F" $lblStatus)"
rows_are $'Несовпадение\ta\nОтсутствует\tb\nНесовпадение\td' ||
  fail "rows: $(probe items "$F" $lstFindings)"
[[ $(text "$M" $lblMsg) == "$label" ]] || fail "the label changed"
[[ -e $list ]] || fail "the list went after the continued check"
shot "$findings" windows_findings
win_keys "$findings" "$F" alt+Cyrillic_ka
printf 'differs\ta\r\nmissing\tb\r\ndiffers\td\r\n' >"$work/records"
wait_until 5 clipboard_is "$work/records" || fail "Alt+К gave: $(od -c "$work/clipboard" | head)"
pass "«Различия»: the three findings in list order, copied as mirvel-check --all's records"
win_keys "$findings" "$F" Escape
gone "^$F\$" || fail "Esc did not close «Различия»"
pass "Esc closed «Различия»"

# A success: the button goes.
layout us
type_into $txtOut "$(win_path "$work/control")"
click "$main" "$M" $cmdStart
box=$(window '^Mirvel$') || fail "no box after a success"
win_keys "$box" Mirvel Return
gone '^Mirvel$' || fail "the box did not close"
wait_until 5 shown_is 0 || fail "«Все различия» after a success"
pass "no «Все различия» after a success"

# A long continued check: a huge pair after the first finding. «Выход»
# ends the program within a second.
truncate -s 64G "$work/control/c" "$work/copy/c"
type_into $txtOut "$(win_path "$work/copy")"
click "$main" "$M" $cmdStart
text_matches "$M" $lblMsg "*Несовпадение файлов" 10 || fail "no difference before the long check"
wait_until 5 shown_is 1 || fail "no «Все различия» before the long check"
layout ru
win_keys "$main" "$M" alt+Cyrillic_ve
findings=$(window "^$F\$") || fail "«Различия» did not open for the long check"
# Moved off the main window, which it covers when both are centred.
xdotool windowmove --sync "$findings" 0 700
text_matches "$F" $lblStatus "Проверено файлов: *" || fail "status: $(text "$F" $lblStatus)"
xdotool mousemove --window "$findings" 300 100
wait_until 5 pointer_at "$findings" 300 100 || fail "the pointer did not reach «Различия»"
sleep 0.3  # an hourglass wine gave «Различия» on the motion shows by now
idle=$(pointer)
xdotool mousemove --window "$main" 200 20
hourglass() { [[ $(pointer) != "$idle" ]]; }
wait_until 5 hourglass || fail "no hourglass over the main window during the long check"
pass "the hourglass over the main window, not over «Различия»"
still_running "$first" || fail "the program ended during the long check"
[[ $(text "$F" $lblStatus) == "Проверено файлов: "* ]] || fail "the long check ended: $(text "$F" $lblStatus)"
click "$main" "$M" $cmdExit
ended "$first" 1 || fail "«Выход» did not end the program within a second"
pass "«Выход» during a long continued check ended the program within a second"
