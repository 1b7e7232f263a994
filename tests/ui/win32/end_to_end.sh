#!/usr/bin/env bash
# mirvel.exe under wine on Xvfb with openbox, driven by xdotool: start, size
# and centring, the minimum size, a second copy, the warning for empty boxes,
# typing both folders, a run to success, one to a difference and one of a
# whole drive, a name outside the code page, the picker (OK, a drive change,
# a drive that is not ready, Cancel, the title bar), the About box, a long
# run off the window's thread ended by «Выход», Alt+ы, closing the idle
# window, the size at 150 %.
#
#   end_to_end.sh MIRVEL_EXE WINDOW_PROBE_EXE [SHOT_DIR]
#
# WINDOW_PROBE_EXE reads the windows from outside (USER32 calls in a process
# of its own). With SHOT_DIR (or MIRVEL_SHOTS) set, screenshots go there. A
# fresh X server and a fresh wine prefix serve each run; WINE names the wine
# loader (default: wine).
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
# The ANSI code page 1251, as a Russian Windows has it.
export LANG=ru_RU.UTF-8
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "no wine prefix"
wineserver -w
# A drive letter whose medium goes once the picker has listed it: a drive
# that is not ready. Wine reads its drive letters when its server starts.
mkdir "$work/medium"
ln -s "$work/medium" "$WINEPREFIX/dosdevices/q:"
# A whole drive with the system's folders at its root, and its copy without.
mkdir -p "$work/drive/\$RECYCLE.BIN/S-1-5-21" "$work/drive/System Volume Information" \
  "$work/drive-copy"
printf 'x\n' >"$work/drive/\$RECYCLE.BIN/S-1-5-21/x.txt"
printf 'y\n' >"$work/drive/System Volume Information/tracking.log"
printf 'a\n' | tee "$work/drive/a.txt" >"$work/drive-copy/a.txt"
ln -s "$work/drive" "$WINEPREFIX/dosdevices/r:"
wineserver -p 2>/dev/null || true  # kept running: each wine process then starts fast
"$wine" cmd /c exit >/dev/null 2>&1 || true  # warm-up

# The copy's name and one file's are Cyrillic: UTF-16 at the window's edge.
mkdir -p "$work/app" "$work/control/sub/deeper" "$work/копия"
cp "$exe" "$work/app/mirvel.exe"
list=$work/app/TREE.DAT
for f in a.txt sub/b.bin sub/deeper/c.txt Отчёт.txt; do printf 'bytes of %s\n' "$f" >"$work/control/$f"; done
cp -a "$work/control/." "$work/копия/"
win_path() { printf 'Z:%s' "${1//\//\\}"; }
control=$(win_path "$work/control")
copy=$(win_path "$work/копия")

# What a window holds, read by the probe; a title, then the question.
probe() { "$wine" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
text() { probe text "$1" "$2"; }
ended() { for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done; return 1; }
# Clicks the middle of a control, found by the probe (a window's client
# area is its X window under wine).
click() {  # window id, title, control id
  local x y w h
  read -r x y w h < <(probe place "$2" "$3") || fail "no control $3 in $2"
  xdotool windowactivate --sync "$1"
  xdotool mousemove --window "$1" $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.3
}
keys() { xdotool windowactivate --sync "$1"; shift; xdotool key --clearmodifiers "$@"; sleep 0.3; }
# Waits until a new main window has its focus on cmdInp: it takes keys then.
ready() {
  for _ in $(seq 50); do [[ $(probe focus "$M") == 101 ]] && return 0; sleep 0.1; done
  return 1
}
shot() {  # window id, name: the window with its frame and what lies over it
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
# The message box a step shows: its text (the box's static 65535), then Enter closes it.
box_text() {
  local box
  box=$(window '^Mirvel$') || fail "no box ($1)"
  probe text Mirvel 65535
  keys "$box" Return
  gone '^Mirvel$' || fail "the box did not close ($1)"
}

# The main window's controls and the dialogs' ones.
M=Мирвель
cmdInp=101 txtInp=102 cmdOut=103 txtOut=104 cmdStart=105 cmdAbout=106 cmdExit=107 lblMsg=108
D='Выбор каталога'
drvBox=300 dirBox=301 dirOk=302 dirCancel=303
A="О программе 'Мирвель'"

# Start (in the control tree, where the picker then opens): 6800 x 5000
# twips with its frame, 453 x 333 pixels at 96 dpi, centred on 1280 x 1024.
(cd "$work/control" && exec "$wine" "$work/app/mirvel.exe") >"$work/first.log" 2>&1 &
first=$!
x_session_pids+=($first)
main=$(window "^$M\$") || fail "the main window did not open"
read -r left top w h < <(probe outer "$M")
[[ $w -eq 453 && $h -eq 333 ]] || fail "outer size ${w}x$h, not 453x333"
((left >= 413 && left <= 414 && top >= 345 && top <= 346)) || fail "not centred: $left,$top"
[[ $(text "$M" $lblMsg) == "Задайте контрольный и контролируемый каталог" ]] || fail "first label"
[[ -z $(text "$M" $txtInp) && -z $(text "$M" $txtOut) ]] || fail "boxes not empty"
[[ $(probe focus "$M") == "$cmdInp" ]] || fail "the focus is not on cmdInp"
[[ $(text "$M" $cmdAbout) == "&О программе" && $(text "$M" $cmdExit) == "В&ыход" ]] || fail "button texts"
pass "main window ${w}x$h at $left,$top, first label, focus on cmdInp"
shot "$main" windows_main_window_start

# Dragged smaller it springs back to its minimum; wider, the layout follows.
read -r about_x _ < <(probe place "$M" $cmdAbout)
read -r _ _ inp_w _ < <(probe place "$M" $txtInp)
xdotool windowsize "$main" 300 200
sleep 0.5
read -r _ _ w h < <(probe outer "$M")
[[ $w -eq 453 && $h -eq 333 ]] || fail "below the minimum: ${w}x$h"
read -r cw ch < <(probe client "$M")
xdotool windowsize "$main" $((cw + 150)) "$ch"
sleep 0.5
read -r about_x2 _ < <(probe place "$M" $cmdAbout)
read -r _ _ inp_w2 _ < <(probe place "$M" $txtInp)
((about_x2 - about_x == 150 && inp_w2 - inp_w == 150)) ||
  fail "150 px wider: cmdAbout moved $((about_x2 - about_x)), txtInp grew $((inp_w2 - inp_w))"
xdotool windowsize "$main" "$cw" "$ch"
sleep 0.5
pass "minimum size kept, layout follows the width"

# A second copy says so, and ends; the first goes on.
"$wine" "$work/app/mirvel.exe" >"$work/second.log" 2>&1 &
second=$!
x_session_pids+=($second)
[[ $(box_text "second copy") == "Программа Мирвель уже запущена!" ]] || fail "already-running text"
ended "$second" || fail "the second copy did not end"
kill -0 "$first" || fail "the first copy ended"
pass "second copy refused"

# Empty boxes: the warning, nothing written.
click "$main" "$M" $cmdStart
[[ $(box_text warning) == "Не указан контрольный каталог." ]] || fail "no-control warning"
[[ ! -e $list ]] || fail "a list file after the warning"
pass "empty boxes warned about"

# Typing both folders, then a run to success: the box, the list deleted.
# Typed when plain ASCII, else pasted: xdotool's keys for letters the
# keyboard lacks reach wine as no key.
type_into() {  # control id, text
  click "$main" "$M" "$1"
  xdotool key --clearmodifiers End shift+Home BackSpace
  if LC_ALL=C grep -q '^[ -~]*$' <<<"$2"; then
    xdotool type --delay 20 "$2"
  else
    printf "%s" "$2" | xclip -selection clipboard 2>/dev/null
    xdotool key --clearmodifiers ctrl+v
    sleep 0.3
  fi
  [[ $(text "$M" "$1") == "$2" ]] || fail "typed $2, box holds $(text "$M" "$1")"
}
type_into $txtInp "$control"
type_into $txtOut "$copy"
click "$main" "$M" $cmdStart
[[ $(box_text success) == "Сравнение закончено. ОК!" ]] || fail "no success box"
[[ ! -e $list ]] || fail "the list file stayed after success"
[[ $(text "$M" $lblMsg) == *"Количество обработанных файлов - (4)" ]] || fail "label after success"
pass "run to success"

# A run to a difference: no box, the label names the pair, the list stays.
printf 'bytes of sub/b.bin, changed\n' >"$work/копия/sub/b.bin"
click "$main" "$M" $cmdStart
for _ in $(seq 50); do [[ $(text "$M" $lblMsg) == *"Несовпадение файлов" ]] && break; sleep 0.1; done
label=$(text "$M" $lblMsg)
# Subdirectories' trees first: sub\deeper\c.txt, then sub\b.bin.
[[ $label == "Обрабатываю файл
[\sub\b.bin]
Количество обработанных файлов - (2)
Несовпадение файлов" ]] || fail "label: $label"
! still_open '^Mirvel$' || fail "a box after a difference"
[[ -e $list ]] || fail "the list file was deleted after a difference"
shot "$main" windows_run_difference
pass "run to a difference"

# A whole drive: its system folders passed over, and said in the success box.
type_into $txtInp 'R:\'
type_into $txtOut "$(win_path "$work/drive-copy")"
click "$main" "$M" $cmdStart
[[ $(box_text "drive root") == "Сравнение закончено. ОК!
Пропущены системные папки корня диска: \$RECYCLE.BIN, System Volume Information" ]] ||
  fail "no success box naming what was passed over"
pass "a drive root's system folders passed over, and said"

# A path too long for the label: shortened in the middle, the verdict whole.
long=$(printf 'a very long folder name %.0s' 1 2 3 4 5 6)
mkdir -p "$work/long/$long/$long" "$work/long-copy/$long/$long"
printf 'one\n' >"$work/long/$long/$long/f.txt"
printf 'two\n' >"$work/long-copy/$long/$long/f.txt"
type_into $txtInp "$(win_path "$work/long")"
type_into $txtOut "$(win_path "$work/long-copy")"
click "$main" "$M" $cmdStart
for _ in $(seq 50); do [[ $(text "$M" $lblMsg) == *"Несовпадение файлов" ]] && break; sleep 0.1; done
label=$(text "$M" $lblMsg)
[[ $label == "Обрабатываю файл
["*"…"*"f.txt]
Количество обработанных файлов - (1)
Несовпадение файлов" ]] || fail "long label: $label"
pass "a long path leaves the verdict whole"

# A name outside code page 1251 cannot be a line of TREE.DAT: a difference
# before it is found as ever, and then it is a finding of its own, never «ОК».
mkdir -p "$work/music" "$work/music-copy"
for f in "0 вступление.mp3" "Beyoncé - Halo.mp3"; do printf 'song\n' >"$work/music/$f"; done
cp -a "$work/music/." "$work/music-copy/"
printf 'noise\n' >"$work/music-copy/0 вступление.mp3"
type_into $txtInp "$(win_path "$work/music")"
type_into $txtOut "$(win_path "$work/music-copy")"
music_label() {  # the label's last line waited for
  click "$main" "$M" $cmdStart
  for _ in $(seq 50); do [[ $(text "$M" $lblMsg) == *"$1" ]] && break; sleep 0.1; done
  label=$(text "$M" $lblMsg)
}
music_label "Несовпадение файлов"
[[ $label == "Обрабатываю файл
[\0 вступление.mp3]
Количество обработанных файлов - (1)
Несовпадение файлов" ]] || fail "difference before the odd name: $label"
[[ -e $list ]] || fail "the list file was deleted after a difference"
cp "$work/music/0 вступление.mp3" "$work/music-copy/"
music_label "Имя файла не записывается в кодовой странице системы"
[[ $label == "Обрабатываю файл
[\Beyoncé - Halo.mp3]
Количество обработанных файлов - (2)
Имя файла не записывается в кодовой странице системы" ]] || fail "the odd name: $label"
! still_open '^Mirvel$' || fail "a box for the odd name"
[[ -e $list ]] || fail "the list file was deleted after the odd name"
type_into $txtInp "$control"
type_into $txtOut "$copy"
pass "a name outside the code page: a difference before it, then its own finding"

# The picker: a fixed client area of 3015 x 3735 twips, centred, modal, the
# focus in the drive list, opening in the current directory; Enter and Esc
# press nothing; OK puts the open directory, as a folder path, in the box.
click "$main" "$M" $cmdInp
picker=$(window "^$D\$") || fail "the picker did not open"
read -r cw ch < <(probe client "$D")
[[ $cw -eq 201 && $ch -eq 249 ]] || fail "picker client ${cw}x$ch, not 201x249"
read -r left top w h < <(probe outer "$D")
((2 * left + w >= 1279 && 2 * left + w <= 1281 && 2 * top + h >= 1023 && 2 * top + h <= 1025)) ||
  fail "picker not centred: $left,$top ${w}x$h"
[[ $(probe enabled "$M") == 0 ]] || fail "the main window takes input under the picker"
[[ $(probe focus "$D") == "$drvBox" ]] || fail "the focus is not in the drive list"
[[ $(probe items "$D" $dirBox | tail -n 1) == *sub ]] || fail "the picker did not open in the current directory"
shot "$picker" windows_picker
keys "$picker" Return Escape
still_open "^$D\$" || fail "Enter or Esc closed the picker"
click "$picker" "$D" $dirOk
gone "^$D\$" || fail "OK did not close the picker"
[[ $(text "$M" $txtInp) == "$control\\" ]] || fail "picked: $(text "$M" $txtInp)"
[[ $(probe enabled "$M") == 1 ]] || fail "the main window takes no input after the picker"
pass "picker: size, place, modal, OK"

# A drive that is not ready: the drive list goes back, silently; a drive
# that is: its current directory, and its root as a folder path.
click "$main" "$M" $cmdInp
picker=$(window "^$D\$") || fail "the picker did not open again"
probe items "$D" $drvBox | grep -q '^q:' || fail "the drive list lacks q:"
rmdir "$work/medium"
keys "$picker" q
[[ $(text "$D" $drvBox) == z:* ]] || fail "not-ready drive: the list shows $(text "$D" $drvBox)"
! still_open '^Mirvel$' || fail "a box for a drive that is not ready"
keys "$picker" c
[[ $(text "$D" $drvBox) == c:* && $(probe items "$D" $dirBox | head -n 1) == 'C:\' ]] ||
  fail "drive c: not opened"
click "$picker" "$D" $dirOk
gone "^$D\$" || fail "OK did not close the picker"
[[ $(text "$M" $txtInp) == 'C:\' ]] || fail "root picked as $(text "$M" $txtInp)"
pass "picker: drive not ready reverts, drive root picked as C:\\"

# Cancel puts the remembered folder back over what was typed; the title
# bar's close changes nothing.
type_into $txtInp typed
click "$main" "$M" $cmdInp
picker=$(window "^$D\$") || fail "the picker did not open for Cancel"
[[ $(probe items "$D" $dirBox | head -n 1) == 'C:\' ]] || fail "the picker did not start at the last pick"
click "$picker" "$D" $dirCancel
gone "^$D\$" || fail "Cancel did not close the picker"
[[ $(text "$M" $txtInp) == 'C:\' ]] || fail "after Cancel: $(text "$M" $txtInp)"
type_into $txtInp typed
click "$main" "$M" $cmdInp
picker=$(window "^$D\$") || fail "the picker did not open for the close box"
keys "$picker" alt+F4
gone "^$D\$" || fail "the title bar's close did not close the picker"
[[ $(text "$M" $txtInp) == typed ]] || fail "after the close box: $(text "$M" $txtInp)"
type_into $txtInp "$control"
pass "picker: Cancel and the close box"

# The About box: 5500 x 4000 twips, centred, its texts; the main window
# takes no input; Esc leaves it open, Enter closes it, the title bar too.
open_about() {
  click "$main" "$M" $cmdAbout
  about=$(window "^$A\$") || fail "the About box did not open"
}
# From here on the keyboard is a Russian one: the access keys' letters have
# keys of their own (xdotool's borrowed keycodes reach wine as no key).
setxkbmap -layout ru
sleep 0.5
open_about
read -r left top w h < <(probe outer "$A")
[[ $w -eq 367 && $h -eq 267 ]] || fail "About box ${w}x$h, not 367x267"
((2 * left + w >= 1279 && 2 * left + w <= 1281 && 2 * top + h >= 1023 && 2 * top + h <= 1025)) ||
  fail "About box not centred: $left,$top"
[[ $(text "$A" 210) == Мирвель && $(text "$A" 215) == "Программа для сравнения двух каталогов
на совпадение со всеми подкаталогами." ]] || fail "About texts"
[[ $(text "$A" 212) == "Версия 1.00$(printf '%53s' '')20.11.2000" ]] || fail "version line"
shot "$about" windows_about
click "$main" "$M" $cmdExit
kill -0 "$first" || fail "«Выход» worked under the About box"
keys "$about" Escape
still_open "^$A\$" || fail "Esc closed the About box"
keys "$about" Return
gone "^$A\$" || fail "Enter did not close the About box"
open_about
keys "$about" alt+Cyrillic_o
gone "^$A\$" || fail "Alt+О did not close the About box"
open_about
keys "$about" alt+F4
gone "^$A\$" || fail "the title bar's close did not close the About box"
pass "About box"

# Tab goes from txtOut through cmdStart to cmdAbout; Enter in a text box
# presses nothing, Enter on a focused button presses it; Alt+О opens the box.
click "$main" "$M" $txtOut
keys "$main" Return
! still_open '^Mirvel$' && ! still_open "^$A\$" || fail "Enter in a text box pressed a button"
keys "$main" Tab
[[ $(probe focus "$M") == "$cmdStart" ]] || fail "Tab from txtOut went to $(probe focus "$M")"
keys "$main" Tab Return
about=$(window "^$A\$") || fail "Enter on the focused cmdAbout did not open the box"
keys "$about" Return
gone "^$A\$" || fail "Enter did not close the About box"
keys "$main" alt+Cyrillic_o
about=$(window "^$A\$") || fail "Alt+О did not open the About box"
keys "$about" Return
gone "^$A\$" || fail "Enter did not close the About box"
pass "Tab, Enter on a button, access keys"

# A long comparison runs off the window's thread: the window answers and
# shows the hourglass meanwhile, and «Выход» ends the program at once, the
# list file left as it was.
# Sparse files, many gigabytes: the run is ended long before it could end.
mkdir -p "$work/long/control" "$work/long/copy"
for i in 1 2 3 4 5 6 7 8; do
  truncate -s 8G "$work/long/control/big$i.bin" "$work/long/copy/big$i.bin"
done
setxkbmap -layout us
sleep 0.5
type_into $txtInp "$(win_path "$work/long/control")"
type_into $txtOut "$(win_path "$work/long/copy")"
setxkbmap -layout ru
sleep 0.5
# The pointer as X shows it (the Win32 cursor of another process cannot be
# asked for under wine).
pointer() { "$(dirname "$0")/x_pointer.py"; }
xdotool mousemove --window "$main" 200 150
sleep 0.3
idle=$(pointer)
click "$main" "$M" $cmdStart
xdotool mousemove --window "$main" 200 150
for _ in $(seq 50); do [[ $(text "$M" $lblMsg) == *"[\big"* ]] && break; sleep 0.1; done
[[ $(text "$M" $lblMsg) == *"[\big"* ]] || fail "the window did not answer during the run"
busy=$idle
for _ in $(seq 20); do busy=$(pointer); [[ $busy != "$idle" ]] && break; sleep 0.1; done
[[ $busy != "$idle" ]] || fail "no hourglass during the run"
! still_open '^Mirvel$' || fail "the long run ended too soon to tell"
click "$main" "$M" $cmdExit
ended "$first" || fail "«Выход» did not end the program during a run"
[[ -e $list ]] || fail "the list file went with the program"
pass "a long run: the window answers, the hourglass shows, «Выход» ends it at once"

# The copy that ended blocks no new one; Alt+ы ends it, and closing the
# idle window ends a third.
"$wine" "$work/app/mirvel.exe" >"$work/third.log" 2>&1 &
third=$!
x_session_pids+=($third)
main=$(window "^$M\$") || fail "a new copy did not open after the first ended"
ready || fail "the new copy takes no keys"
keys "$main" alt+Cyrillic_yeru
ended "$third" || fail "Alt+ы did not end the program"
"$wine" "$work/app/mirvel.exe" >"$work/fourth.log" 2>&1 &
fourth=$!
x_session_pids+=($fourth)
main=$(window "^$M\$") || fail "a new copy did not open"
ready || fail "the new copy takes no keys"
keys "$main" alt+F4
ended "$fourth" || fail "closing the idle window did not end the program"
pass "Alt+ы and the close box ended it"

# At 150 % (144 dpi) the same twips make more pixels: 680 x 500, centred.
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
  fail "no 150 %"
"$wine" "$work/app/mirvel.exe" >"$work/fifth.log" 2>&1 &
fifth=$!
x_session_pids+=($fifth)
main=$(window "^$M\$") || fail "no window at 150 %"
ready || fail "no keys at 150 %"
read -r left top w h < <(probe outer "$M")
[[ $w -eq 680 && $h -eq 500 && $left -eq 300 && $top -eq 262 ]] ||
  fail "at 150 %: ${w}x$h at $left,$top, not 680x500 at 300,262"
read -r _ _ w h < <(probe place "$M" $cmdStart)
[[ $w -eq 290 && $h -eq 38 ]] || fail "at 150 %: cmdStart ${w}x$h, not 290x38"
keys "$main" alt+Cyrillic_yeru
ended "$fifth" || fail "Alt+ы did not end the program at 150 %"
pass "150 %: sized and placed at 144 dpi"
