#!/usr/bin/env bash
# «Проверить снова» in mirvel.exe under wine on Xvfb with openbox, driven by
# xdotool: three findings around equal files; «Все различия»; the rows
# sorted; two of them repaired and a file that was no row damaged since;
# Alt+П leaving one row, the damaged file never among them, the line under
# the list saying what the re-check found and the button back once it is
# done; then a re-check while «Различия»'s check runs through a long pair:
# the line says it before the check's end, the repaired row goes and the
# check goes on to add what it finds after it.
#
#   recheck_end_to_end.sh MIRVEL_EXE WINDOW_PROBE_EXE [SHOT_DIR]
#
# With SHOT_DIR (or MIRVEL_SHOTS) set, screenshots go there; WINE names the
# wine loader (default: wine).
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
e2e_begin "$@"

x_session_start "$work" || fail "no display"
export HOME=$work/home
mkdir -p "$HOME"
wine_prefix_make || fail "no wine prefix"
wine_server_start

mkdir -p "$work/app" "$work/control/s" "$work/copy/s"
cp "$program" "$work/app/mirvel.exe"
# In list order: s/f, 0, a (differs), b (missing in the copy), c, d
# (differs), e.
for f in 0 c e s/f; do printf 'same %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done
printf one >"$work/control/a"
printf two >"$work/copy/a"
printf 'only here' >"$work/control/b"
printf four >"$work/control/d"
printf five >"$work/copy/d"
a_row=$'Несовпадение\ta\tс байта 1'
b_row=$'Отсутствует\tb\tФайл отсутствует в контролируемом каталоге'
d_row=$'Несовпадение\td\tс байта 2'

M=Мирвель
F=Различия
txtInp=102 txtOut=104 cmdStart=105 cmdExit=107 lblMsg=108 cmdAll=109
lstFindings=400 lblStatus=401 cmdRecheck=422

type_into() {  # control id, text: plain ASCII
  click "$main" "$M" "$1"
  focused "$M" "$1" || fail "the click gave control $1 no focus"
  xdotool key --clearmodifiers End shift+Home BackSpace
  xdotool type --delay 20 "$2"
  text_becomes "$M" "$1" "$2" || fail "typed $2, box holds $(text "$M" "$1")"
}
shown_is() { [[ $(probe visible "$M" $cmdAll) == "$1" ]]; }
rows_are() { [[ $(probe items "$F" $lstFindings) == "$1" ]]; }
lines() { printf '%s\n' "$@" | head -c -1; }
enabled_is() { [[ $(probe enabled "$F" $cmdRecheck) == "$1" ]]; }
# The first finding in the main window's label, then «Различия» over it.
open_findings() {
  click "$main" "$M" $cmdStart
  text_matches "$M" $lblMsg "*Несовпадение файлов*" 10 || fail "no difference: $(text "$M" $lblMsg)"
  wait_until 5 shown_is 1 || fail "no «Все различия» after a difference"
  layout ru
  win_keys "$main" "$M" alt+Cyrillic_ve
  findings=$(window "^$F\$") || fail "Alt+В did not open «Различия»"
  # Off the main window, whose boxes it covers when both are centred.
  xdotool windowmove --sync "$findings" 0 600
}

"$wine" "$work/app/mirvel.exe" >"$work/mirvel.log" 2>&1 &
first=$!
x_session_pids+=($first)
main=$(window "^$M\$") || fail "the main window did not open"
type_into $txtInp "$(win_path "$work/control")"
type_into $txtOut "$(win_path "$work/copy")"
open_findings
text_becomes "$F" $lblStatus "Различий: 2, отсутствует: 1, не проверено: 0" 10 ||
  fail "status: $(text "$F" $lblStatus)"
rows_are "$(lines "$a_row" "$b_row" "$d_row")" || fail "rows: $(probe items "$F" $lstFindings)"
[[ $(text "$F" $cmdRecheck) == "&Проверить снова" ]] || fail "button text: $(text "$F" $cmdRecheck)"
enabled_is 1 || fail "«Проверить снова» unavailable after the check"
pass "«Все различия»: three findings around equal files"

# Sorted by «Что», which puts b last.
activate "$findings" "$F"
read -r x y _ _ < <(answer place "$F" $lstFindings)
xdotool mousemove --sync --window "$findings" $((x + 20)) $((y + 8)) click 1
wait_until 5 rows_are "$(lines "$a_row" "$d_row" "$b_row")" || fail "sorted: $(probe items "$F" $lstFindings)"
# a and d repaired; c, equal at the check, damaged since; the copy's box
# names another folder now.
printf one >"$work/copy/a"
printf four >"$work/copy/d"
printf 'damaged since' >"$work/copy/c"
layout us
type_into $txtOut "$(win_path "$work/elsewhere")"
layout ru
win_keys "$findings" "$F" alt+Cyrillic_pe
text_becomes "$F" $lblStatus $'Проверено снова: 3; исправлено: 2, осталось: 1\nРазличий: 0, отсутствует: 1, не проверено: 0' 10 ||
  fail "after the re-check, status: $(text "$F" $lblStatus)"
rows_are "$b_row" || fail "rows after the re-check: $(probe items "$F" $lstFindings)"
wait_until 5 enabled_is 1 || fail "«Проверить снова» unavailable after the re-check"
shot "$findings" windows_findings_recheck
pass "«Проверить снова»: the repaired rows went, one left, the file damaged since not read"
win_keys "$findings" "$F" Escape
gone "^$F\$" || fail "Esc did not close «Различия»"

# During a long check: b a long pair after the first finding, a damaged
# again. Pressed during b, the re-check waits for b's end and says what it
# found while the check goes on through e, then a's row is gone and d's added.
printf two >"$work/copy/a"
printf five >"$work/copy/d"
printf 'same c\n' >"$work/copy/c"
printf 'only here' >"$work/copy/b"
truncate -s 3G "$work/control/b" "$work/copy/b"
truncate -s 12G "$work/control/e" "$work/copy/e"
layout us
type_into $txtOut "$(win_path "$work/copy")"
open_findings
text_matches "$F" $lblStatus "Проверено файлов: *" 10 || fail "status: $(text "$F" $lblStatus)"
printf one >"$work/copy/a"
win_keys "$findings" "$F" alt+Cyrillic_pe
text_matches "$F" $lblStatus $'Проверено снова: 1; исправлено: 1, осталось: 0\nПроверено файлов: *' 60 ||
  fail "during the check, status: $(text "$F" $lblStatus)"
shot "$findings" windows_findings_recheck_running
text_becomes "$F" $lblStatus $'Проверено снова: 1; исправлено: 1, осталось: 0\nРазличий: 1, отсутствует: 0, не проверено: 0' 60 ||
  fail "at the check's end, status: $(text "$F" $lblStatus)"
rows_are "$d_row" || fail "rows: $(probe items "$F" $lstFindings)"
pass "«Проверить снова» during the check: a's row went, and the check went on to add d"
win_keys "$findings" "$F" Escape
gone "^$F\$" || fail "Esc did not close «Различия»"
click "$main" "$M" $cmdExit
ended "$first" 5 || fail "«Выход» did not end the program"
