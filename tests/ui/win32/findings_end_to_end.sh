#!/usr/bin/env bash
# «Все различия» in mirvel.exe under wine on Xvfb with openbox, driven by
# xdotool: the button absent at start; a run to the first of three findings
# around equal files; Alt+В opening «Различия» with the three rows in list
# order; Alt+К putting exactly the three records of mirvel-check --all on
# the clipboard, CR LF ended; Esc closing it; the button absent after a
# success; during a long continued check the hourglass over the main window
# only, and «Выход» ending the program within a second.
#
#   findings_end_to_end.sh MIRVEL_EXE WINDOW_PROBE_EXE [SHOT_DIR]
#
# With SHOT_DIR (or MIRVEL_SHOTS) set, screenshots go there; WINE names the
# wine loader (default: wine).
set -euo pipefail
exe=$(realpath "$1")
probe_exe=$(realpath "$2")
shots=${3:-${MIRVEL_SHOTS:-}}
[[ -z $shots ]] || shots=$(realpath -m "$shots")
wine=${WINE:-wine}
work=$(mktemp -d)
source "$(dirname "$0")/../../support/x_session.sh"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  x_session_end
  [[ -n ${MIRVEL_E2E_KEEP:-} ]] && cat "$work"/*.log >&2
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

x_session_start "$work" || fail "no display"
export LANG=ru_RU.UTF-8
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "no wine prefix"
wineserver -w
wineserver -p 2>/dev/null || true
"$wine" cmd /c exit >/dev/null 2>&1 || true  # warm-up

mkdir -p "$work/app" "$work/control/s" "$work/copy/s"
cp "$exe" "$work/app/mirvel.exe"
list=$work/app/TREE.DAT
# Three findings around equal files, in list order: a differs, b is missing
# in the copy, d differs.
for f in 0 c e s/f; do printf 'same %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done
printf one >"$work/control/a"
printf two >"$work/copy/a"
printf 'only here' >"$work/control/b"
printf four >"$work/control/d"
printf five >"$work/copy/d"
win_path() { printf 'Z:%s' "${1//\//\\}"; }

probe() { "$wine" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
text() { probe text "$1" "$2"; }
click() {  # window id, title, control id
  local x y w h
  read -r x y w h < <(probe place "$2" "$3") || fail "no control $3 in $2"
  xdotool windowactivate --sync "$1"
  xdotool mousemove --window "$1" $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.3
}
keys() { xdotool windowactivate --sync "$1"; shift; xdotool key --clearmodifiers "$@"; sleep 0.3; }
type_into() {  # control id, text: plain ASCII
  click "$main" "$M" "$1"
  xdotool key --clearmodifiers End shift+Home BackSpace
  xdotool type --delay 20 "$2"
  [[ $(text "$M" "$1") == "$2" ]] || fail "typed $2, box holds $(text "$M" "$1")"
}
shot() {  # window id, name: the window with its frame
  [[ -n $shots ]] || return 0
  mkdir -p "$shots"
  sleep 0.3
  local x y w h fl fr ft fb
  read -r fl fr ft fb < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF}
    /Absolute upper-left Y/ {y=$NF} /^ +Width:/ {w=$NF} /^ +Height:/ {h=$NF} END {print x, y, w, h}')
  import -window root "$work/root.png"
  convert "$work/root.png" -crop "$((w + fl + fr))x$((h + ft + fb))+$((x - fl))+$((y - ft))" \
    +repage "$shots/$2.png"
}
# Waits up to 10 s for a control's text to match a pattern.
text_matches() {  # title, control id, pattern
  for _ in $(seq 100); do [[ $(text "$1" "$2") == $3 ]] && return 0; sleep 0.1; done
  return 1
}

M=Мирвель
F=Различия
txtInp=102 txtOut=104 cmdStart=105 cmdExit=107 lblMsg=108 cmdAll=109
lstFindings=400 lblStatus=401

"$wine" "$work/app/mirvel.exe" >"$work/mirvel.log" 2>&1 &
first=$!
x_session_pids+=($first)
main=$(window "^$M\$") || fail "the main window did not open"
for _ in $(seq 50); do [[ $(probe focus "$M") == 101 ]] && break; sleep 0.1; done
[[ $(probe visible "$M" $cmdAll) == 0 ]] || fail "«Все различия» shows at start"
[[ $(text "$M" $cmdAll) == "&Все различия" ]] || fail "button text: $(text "$M" $cmdAll)"
type_into $txtInp "$(win_path "$work/control")"
type_into $txtOut "$(win_path "$work/copy")"
# The Russian keyboard: the access keys' letters have keys of their own.
setxkbmap -layout ru
sleep 0.5
keys "$main" alt+Cyrillic_ve
! still_open "^$F\$" || fail "Alt+В opened «Различия» at start"
pass "no «Все различия» at start"

click "$main" "$M" $cmdStart
text_matches "$M" $lblMsg "*Несовпадение файлов" || fail "no difference: $(text "$M" $lblMsg)"
for _ in $(seq 20); do [[ $(probe visible "$M" $cmdAll) == 1 ]] && break; sleep 0.1; done
[[ $(probe visible "$M" $cmdAll) == 1 ]] || fail "no «Все различия» after a difference"
# In the bottom row under the left-hand buttons, the size of «Выход».
[[ $(probe place "$M" $cmdAll | cut -d' ' -f2-) == $(probe place "$M" $cmdExit | cut -d' ' -f2-) &&
   $(probe place "$M" $cmdAll | cut -d' ' -f1) == $(probe place "$M" 101 | cut -d' ' -f1) ]] ||
  fail "«Все различия» at $(probe place "$M" $cmdAll)"
shot "$main" windows_findings_main_window
label=$(text "$M" $lblMsg)
keys "$main" alt+Cyrillic_ve
findings=$(window "^$F\$") || fail "Alt+В did not open «Различия»"
# 9000 x 6000 twips with its frame, centred on 1280 x 1024.
read -r left top w h < <(probe outer "$F")
((w == 600 && h == 400 && 2 * left + w >= 1279 && 2 * left + w <= 1281 &&
  2 * top + h >= 1023 && 2 * top + h <= 1025)) || fail "«Различия» ${w}x$h at $left,$top"
text_matches "$F" $lblStatus "Различий: 2, отсутствует: 1, не проверено: 0" ||
  fail "status: $(text "$F" $lblStatus)"
[[ $(probe items "$F" $lstFindings) == $'Несовпадение\ta\nОтсутствует\tb\nНесовпадение\td' ]] ||
  fail "rows: $(probe items "$F" $lstFindings)"
[[ $(text "$M" $lblMsg) == "$label" ]] || fail "the label changed"
[[ -e $list ]] || fail "the list went after the continued check"
shot "$findings" windows_findings
keys "$findings" alt+Cyrillic_ka
"$wine" "$probe_exe" clipboard >"$work/clipboard" 2>/dev/null || fail "nothing on the clipboard"
printf 'differs\ta\r\nmissing\tb\r\ndiffers\td\r\n' >"$work/records"
cmp -s "$work/clipboard" "$work/records" || fail "Alt+К gave: $(od -c "$work/clipboard" | head)"
pass "«Различия»: the three findings in list order, copied as mirvel-check --all's records"
keys "$findings" Escape
gone "^$F\$" || fail "Esc did not close «Различия»"
pass "Esc closed «Различия»"

# A success: the button goes.
setxkbmap -layout us
sleep 0.5
type_into $txtOut "$(win_path "$work/control")"
click "$main" "$M" $cmdStart
box=$(window '^Mirvel$') || fail "no box after a success"
keys "$box" Return
gone '^Mirvel$' || fail "the box did not close"
[[ $(probe visible "$M" $cmdAll) == 0 ]] || fail "«Все различия» after a success"
pass "no «Все различия» after a success"

# A long continued check: a huge pair after the first finding. «Выход»
# ends the program within a second.
truncate -s 64G "$work/control/c" "$work/copy/c"
type_into $txtOut "$(win_path "$work/copy")"
click "$main" "$M" $cmdStart
text_matches "$M" $lblMsg "*Несовпадение файлов" || fail "no difference before the long check"
for _ in $(seq 20); do [[ $(probe visible "$M" $cmdAll) == 1 ]] && break; sleep 0.1; done
setxkbmap -layout ru
sleep 0.5
keys "$main" alt+Cyrillic_ve
findings=$(window "^$F\$") || fail "«Различия» did not open for the long check"
# Moved off the main window, which it covers when both are centred.
xdotool windowmove --sync "$findings" 0 700
sleep 1
# The pointer as X shows it (the Win32 cursor of another process cannot be
# asked for under wine).
pointer() { "$(dirname "$0")/x_pointer.py"; }
xdotool mousemove --window "$findings" 300 100
sleep 0.3
idle=$(pointer)
xdotool mousemove --window "$main" 200 20
busy=$idle
for _ in $(seq 20); do busy=$(pointer); [[ $busy != "$idle" ]] && break; sleep 0.1; done
[[ $busy != "$idle" ]] || fail "no hourglass over the main window during the long check"
pass "the hourglass over the main window, not over «Различия»"
[[ $(text "$F" $lblStatus) == "Проверено файлов: "* ]] || fail "the long check ended: $(text "$F" $lblStatus)"
click "$main" "$M" $cmdExit
for _ in $(seq 10); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "«Выход» did not end the program within a second"
pass "«Выход» during a long continued check ended the program within a second"
