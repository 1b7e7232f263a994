#!/usr/bin/env bash
# «Все различия» in mirvel.exe under wine on Xvfb with openbox, driven by
# xdotool: the button absent at start; a run to the first of three findings
# around equal files and a folder the copy lacks; Alt+В opening «Различия»,
# at its size and centred, with the rows in list order, the folder one row
# with its reason; a title's click sorting by its column, again the other
# way; a narrowed cell's tooltip; Enter on the first row showing the copy's
# folder in Explorer, and a box that names a folder nothing can show; the
# save dialog in Documents; Alt+К putting exactly the records of
# mirvel-check --all on the clipboard, CR LF ended; Esc closing it;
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
# A home of its own: the prefix's Documents, where a file is saved, in it.
export HOME=$work/home
mkdir -p "$HOME"
wine_prefix_make || fail "no wine prefix"
wine_server_start

mkdir -p "$work/app" "$work/control/s" "$work/copy/s" "$work/control/m/n"
cp "$program" "$work/app/mirvel.exe"
list=$work/app/TREE.DAT
# In list order: the folder m, which the copy lacks, with three files; then
# three findings around equal files: a differs, b is missing in the copy, d
# differs.
for f in 0 c e s/f; do printf 'same %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done
for f in m/1 m/2 m/n/3; do printf 'only here' >"$work/control/$f"; done
printf one >"$work/control/a"
printf two >"$work/copy/a"
printf 'only here' >"$work/control/b"
printf four >"$work/control/d"
printf five >"$work/copy/d"
printf 'only in the copy' >"$work/copy/z-only"
folder_row=$'Подкаталог отсутствует\tm\\\tНет в контролируемом каталоге; файлов в нём: 3'
a_row=$'Несовпадение\ta\tс байта 1'
b_row=$'Отсутствует\tb\tФайл отсутствует в контролируемом каталоге'
d_row=$'Несовпадение\td\tс байта 2'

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
lines() { printf '%s\n' "$@" | head -c -1; }
tip_is() { [[ $(probe tip) == "$1" ]]; }
# A point of the list: its left edge and top plus x and y.
list_at() {  # x y
  local x y w h
  read -r x y w h < <(answer place "$F" $lstFindings)
  echo $((x + $1)) $((y + $2))
}
row_middle() {  # row
  local x y w h
  read -r x y w h < <(answer row "$F" $lstFindings "$1")
  echo $((x + 30)) $((y + h / 2))
}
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
text_matches "$M" $lblMsg "*Файл отсутствует в контролируемом каталоге" 10 ||
  fail "no difference: $(text "$M" $lblMsg)"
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
text_becomes "$F" $lblStatus "Различий: 2, отсутствует: 4, не проверено: 0" 10 ||
  fail "status: $(text "$F" $lblStatus)"
rows_are "$(lines "$folder_row" "$a_row" "$b_row" "$d_row")" ||
  fail "rows: $(probe items "$F" $lstFindings)"
[[ $(text "$M" $lblMsg) == "$label" ]] || fail "the label changed"
[[ -e $list ]] || fail "the list went after the continued check"
focused "$F" $lstFindings || fail "the list has no focus: $(probe focus "$F")"
shot "$findings" windows_findings
pass "«Различия»: the rows in list order, the folder the copy lacks one row, each with its reason"

# Enter on the first row, current from the start: the copy's folder, where
# m is missing, in Explorer (wine's shows it in a window named after it).
win_keys "$findings" "$F" Return
explorer=$(window '^copy$') || fail "Enter showed no folder"
xdotool windowclose "$explorer" 2>/dev/null || xdotool windowkill "$explorer"
gone '^copy$' || fail "Explorer did not close"
pass "Enter on the first row showed the copy's folder"

# «Что»'s title sorts by it, a second click the other way.
click_title() {
  activate "$findings" "$F"
  xdotool mousemove --sync --window "$findings" $(list_at 20 8) click 1
}
click_title
wait_until 5 rows_are "$(lines "$a_row" "$d_row" "$b_row" "$folder_row")" ||
  fail "sorted: $(probe items "$F" $lstFindings)"
shot "$findings" windows_findings_sorted
click_title
wait_until 5 rows_are "$(lines "$folder_row" "$b_row" "$a_row" "$d_row")" ||
  fail "sorted the other way: $(probe items "$F" $lstFindings)"
pass "a title's click sorts by its column, again the other way"

# «Что» narrowed by its divider: the folder row's cell shows whole in a tooltip.
what_width=$(probe widths "$F" $lstFindings | head -n1)
read -r dx dy < <(list_at $((what_width + 1)) 8)
activate "$findings" "$F"
xdotool mousemove --sync --window "$findings" "$dx" "$dy" mousedown 1
sleep 0.2
xdotool mousemove --sync --window "$findings" $((dx - what_width + 40)) "$dy"
sleep 0.2
xdotool mouseup 1
read -r tx ty < <(row_middle 0)
xdotool mousemove --sync --window "$findings" "$tx" "$ty"
shot "$findings" windows_findings_tip
wait_until 5 tip_is "Подкаталог отсутствует" || fail "tooltip: $(probe tip), widths $(probe widths "$F" $lstFindings | tr "\n" " ")"
pass "a narrowed cell's tooltip shows its text"

# A folder that nothing can show: the copy gone since the check. A click
# on the first row, the folder's, then Enter.
mv "$work/copy" "$work/copy.away"
activate "$findings" "$F"
xdotool mousemove --sync --window "$findings" $(row_middle 0) click 1
focused "$F" $lstFindings || fail "a click on a row gave the list no focus"
xdotool key --clearmodifiers Return
box=$(window '^Mirvel$') || fail "no box for a folder nothing could show"
[[ $(probe text Mirvel 65535) == "Не удалось открыть папку"*$'\n'"$(win_path "$work/copy")" ]] ||
  fail "box: $(probe text Mirvel 65535)"
win_keys "$box" Mirvel Return
gone '^Mirvel$' || fail "the box did not close"
mv "$work/copy.away" "$work/copy"
pass "a box names a folder nothing can show"

# «Сохранить…» opens in Documents.
win_keys "$findings" "$F" alt+Cyrillic_es
save=$(window '^Сохранить') || fail "no save dialog"
shot "$save" windows_findings_save
win_keys "$save" "Сохранить…" Return
documents=$WINEPREFIX/drive_c/users/$(id -un)/Documents
wait_until 5 test -s "$documents/Различия.txt" || fail "nothing saved in Documents: $(ls "$documents")"
pass "the save dialog opens in Documents"

win_keys "$findings" "$F" alt+Cyrillic_ka
printf 'missing\tm\\n\\3\r\nmissing\tm\\1\r\nmissing\tm\\2\r\ndiffers\ta\r\nmissing\tb\r\ndiffers\td\r\n' >"$work/records"
wait_until 5 clipboard_is "$work/records" || fail "Alt+К gave: $(od -c "$work/clipboard" | head)"
pass "«Различия»: every finding copied as mirvel-check --all's records, in list order"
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
text_becomes "$F" $lblStatus "Различий: 2, отсутствует: 4, не проверено: 0, только в копии: 1" 10 ||
  fail "with the box ticked, status: $(text "$F" $lblStatus)"
rows_are "$(lines "$folder_row" "$a_row" "$b_row" "$d_row" \
  $'Только в копии\tz-only\tФайл есть только в контролируемом каталоге')" ||
  fail "rows: $(probe items "$F" $lstFindings)"
win_keys "$findings" "$F" alt+Cyrillic_ka
{ cat "$work/records"; printf 'extra\tz-only\r\n'; } >"$work/records-extra"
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
text_matches "$M" $lblMsg "*Файл отсутствует в контролируемом каталоге" 10 ||
  fail "no difference before the long check"
wait_until 5 shown_is 1 || fail "no «Все различия» before the long check"
layout ru
win_keys "$main" "$M" alt+Cyrillic_ve
findings=$(window "^$F\$") || fail "«Различия» did not open for the long check"
text_matches "$F" $lblStatus "Проверено файлов: * из 10, * из 64,0 ГиБ, осталось *:*" 10 ||
  fail "status: $(text "$F" $lblStatus)"
[[ $(probe visible "$F" $prgCheck) == 1 ]] || fail "no progress bar during the long check"
wait_until 5 shares || fail "no share in the caption during the long check: $(probe caption "$M")"
shot "$findings" windows_findings_progress
pass "during the long check: files, bytes and time left, the bar, the share in the caption"
# Moved off the main window, which it covers when both are centred.
xdotool windowmove --sync "$findings" 0 700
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
