#!/usr/bin/env bash
# «Все различия» in mirvel.exe under wine on Xvfb with openbox, driven by
# xdotool: the button absent at start; a run to the first of three findings
# around equal files; Alt+В opening «Различия», at its size and centred,
# with the three rows in list order; Alt+К putting exactly the three records
# of mirvel-check --all on the clipboard, CR LF ended; Esc closing it;
# «Показывать лишнее в копии» applying from the next check, which adds what
# only the copy holds; the success box saying what was compared, the button
# absent after it; during a slow file the caption with the share done, the
# program's name again at the box; during a long continued check the line
# under the list with files, bytes and the time left, the bar, the share in
# the caption, the hourglass over the main window only, and «Выход» ending
# the program within a second.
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
printf 'only in the copy' >"$work/copy/z-only"

M=Мирвель
F=Различия
cmdInp=101 txtInp=102 txtOut=104 cmdStart=105 cmdExit=107 lblMsg=108 cmdAll=109
lstFindings=400 lblStatus=401 chkExtras=420 prgCheck=421

type_into() {  # control id, text: plain ASCII
  click "$main" "$M" "$1"
  focused "$M" "$1" || fail "the click gave control $1 no focus"
  xdotool key --clearmodifiers End shift+Home BackSpace
  xdotool type --delay 20 "$2"
  text_becomes "$M" "$1" "$2" || fail "typed $2, box holds $(text "$M" "$1")"
}
shown_is() { [[ $(probe visible "$M" $cmdAll) == "$1" ]]; }
# The main window's caption shows a run's share done.
shares() { [[ $(probe caption "$M") =~ ^Мирвель\ —\ [0-9]+\ %$ ]]; }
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

# What only the copy holds: ticked, the box applies from the next check,
# and the line says so; that check adds the copy's own file in its place.
win_keys "$main" "$M" alt+Cyrillic_ve
findings=$(window "^$F\$") || fail "«Различия» did not open again"
click "$findings" "$F" $chkExtras
text_matches "$F" $lblStatus $'Различий: *\nЛишнее в копии будет показано со следующей проверки' ||
  fail "ticked, status: $(text "$F" $lblStatus)"
shot "$findings" windows_findings_extras_next
win_keys "$findings" "$F" Escape
gone "^$F\$" || fail "Esc did not close «Различия»"
win_keys "$main" "$M" alt+Cyrillic_ve
findings=$(window "^$F\$") || fail "«Различия» did not open with the box ticked"
text_becomes "$F" $lblStatus "Различий: 2, отсутствует: 1, не проверено: 0, только в копии: 1" 10 ||
  fail "with the box ticked, status: $(text "$F" $lblStatus)"
rows_are $'Несовпадение\ta\nОтсутствует\tb\nНесовпадение\td\nТолько в копии\tz-only\tФайл есть только в контролируемом каталоге' ||
  fail "rows: $(probe items "$F" $lstFindings)"
win_keys "$findings" "$F" alt+Cyrillic_ka
printf 'differs\ta\r\nmissing\tb\r\ndiffers\td\r\nextra\tz-only\r\n' >"$work/records-extra"
wait_until 5 clipboard_is "$work/records-extra" || fail "Alt+К gave: $(od -c "$work/clipboard" | head)"
click "$findings" "$F" $chkExtras
text_matches "$F" $lblStatus $'*\nЛишнее в копии не будет показано со следующей проверки' ||
  fail "unticked, status: $(text "$F" $lblStatus)"
win_keys "$findings" "$F" Escape
gone "^$F\$" || fail "Esc did not close «Различия»"
pass "«Показывать лишнее в копии»: from the next check on, with what only the copy holds"

# A success: the button goes.
layout us
type_into $txtOut "$(win_path "$work/control")"
click "$main" "$M" $cmdStart
box=$(window '^Mirvel$') || fail "no box after a success"
files=$(find "$work/control" -type f | wc -l)
bytes=$(find "$work/control" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
[[ $(probe text Mirvel 65535) == "Сравнение закончено. ОК!"$'\n'"Проверено файлов: $files, $bytes Б." ]] ||
  fail "success box: $(probe text Mirvel 65535)"
win_keys "$box" Mirvel Return
gone '^Mirvel$' || fail "the box did not close"
wait_until 5 shown_is 0 || fail "«Все различия» after a success"
pass "the success box said what was compared; no «Все различия» after it"

# A slow file: from two seconds on the caption shows the share of bytes
# done, and it is the program's name again once the run has ended.
if slow_mount "$work/slow" $((32 << 20)) 6; then
  mkdir -p "$work/slow-copy"
  truncate -s 32M "$work/slow-copy/slow.bin"
  type_into $txtInp "$(win_path "$work/slow")"
  type_into $txtOut "$(win_path "$work/slow-copy")"
  click "$main" "$M" $cmdStart
  ! wait_until 1 shares || fail "a share before two seconds"
  wait_until 6 shares || fail "no share in the caption: $(probe caption "$M")"
  shot "$main" windows_main_window_share
  box=$(window '^Mirvel$' 20) || fail "no box after the slow file"
  [[ $(probe caption "$M") == "$M" ]] || fail "the caption at the box: $(probe caption "$M")"
  [[ $(probe text Mirvel 65535) == "Сравнение закончено. ОК!"$'\n'"Проверено файлов: 1, 32,0 МиБ." ]] ||
    fail "slow file's box: $(probe text Mirvel 65535)"
  win_keys "$box" Mirvel Return
  gone '^Mirvel$' || fail "the box did not close"
  type_into $txtInp "$(win_path "$work/control")"
  pass "during a slow file the caption showed the share done, then the name again"
else
  echo "skipped: the caption during a slow file (no FUSE)"
fi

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
text_matches "$F" $lblStatus "Проверено файлов: * из 7, * из 64,0 ГиБ, осталось *:*" 10 ||
  fail "status: $(text "$F" $lblStatus)"
[[ $(probe visible "$F" $prgCheck) == 1 ]] || fail "no progress bar during the long check"
wait_until 5 shares || fail "no share in the caption during the long check: $(probe caption "$M")"
shot "$findings" windows_findings_progress
pass "during the long check: files, bytes and time left, the bar, the share in the caption"
# Moved off the main window, which it covers when both are centred.
xdotool windowmove --sync "$findings" 0 700
xdotool mousemove --window "$findings" 300 100
sleep 0.3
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
