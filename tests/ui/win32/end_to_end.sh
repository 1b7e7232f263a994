#!/usr/bin/env bash
# mirvel.exe under wine on Xvfb with openbox, driven by xdotool: start, size
# and centring, the minimum size, a second copy, the warning for empty boxes,
# typing both folders, a run to success, one to a difference and one of a
# whole drive, the label at a new size, a name outside the code page, the
# picker (OK, a drive change, a drive that is not ready, Cancel, the title
# bar), the About box, the focus after both, a long run off the window's
# thread with its boxes read-only, ended by «Выход», Alt+ы, closing the idle
# window, the size at 150 %.
#
#   end_to_end.sh MIRVEL_EXE WINDOW_PROBE_EXE [SHOT_DIR]
#
# WINDOW_PROBE_EXE reads the windows from outside (USER32 calls in a process
# of its own). With SHOT_DIR (or MIRVEL_SHOTS) set, screenshots go there. A
# fresh X server and a fresh wine prefix serve each run; WINE names the wine
# loader (default: wine).
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
e2e_begin "$@"

x_session_start "$work" || fail "no display"
wine_prefix_make || fail "no wine prefix"
# A drive letter whose medium goes once the picker has listed it: a drive
# that is not ready.
mkdir "$work/medium"
ln -s "$work/medium" "$WINEPREFIX/dosdevices/q:"
# A whole drive with the system's folders at its root, and its copy without.
mkdir -p "$work/drive/\$RECYCLE.BIN/S-1-5-21" "$work/drive/System Volume Information" \
  "$work/drive-copy"
printf 'x\n' >"$work/drive/\$RECYCLE.BIN/S-1-5-21/x.txt"
printf 'y\n' >"$work/drive/System Volume Information/tracking.log"
printf 'a\n' | tee "$work/drive/a.txt" >"$work/drive-copy/a.txt"
ln -s "$work/drive" "$WINEPREFIX/dosdevices/r:"
wine_server_start

# The copy's name and one file's are Cyrillic: UTF-16 at the window's edge.
mkdir -p "$work/app" "$work/control/sub/deeper" "$work/копия"
cp "$program" "$work/app/mirvel.exe"
list=$work/app/TREE.DAT
for f in a.txt sub/b.bin sub/deeper/c.txt Отчёт.txt; do printf 'bytes of %s\n' "$f" >"$work/control/$f"; done
cp -a "$work/control/." "$work/копия/"
control=$(win_path "$work/control")
copy=$(win_path "$work/копия")

# Waits until a new main window has its focus on cmdInp: it takes keys then.
ready() { focused "$M" "$cmdInp"; }
# The message box a step shows: its text (the box's static 65535), then Enter closes it.
box_text() {
  local box
  box=$(window '^Mirvel$') || fail "no box ($1)"
  probe text Mirvel 65535
  win_keys "$box" Mirvel Return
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
read -r left top w h < <(answer outer "$M") || fail "no answer from the probe: outer $M"
[[ $w -eq 453 && $h -eq 333 ]] || fail "outer size ${w}x$h, not 453x333"
((left >= 413 && left <= 414 && top >= 345 && top <= 346)) || fail "not centred: $left,$top"
[[ $(text "$M" $lblMsg) == "Задайте контрольный и контролируемый каталог" ]] || fail "first label"
[[ -z $(text "$M" $txtInp) && -z $(text "$M" $txtOut) ]] || fail "boxes not empty"
[[ $(probe focus "$M") == "$cmdInp" ]] || fail "the focus is not on cmdInp"
[[ $(text "$M" $cmdAbout) == "&О программе" && $(text "$M" $cmdExit) == "В&ыход" ]] || fail "button texts"
pass "main window ${w}x$h at $left,$top, first label, focus on cmdInp"
shot "$main" windows_main_window_start

# Wider, the layout follows; dragged smaller from there it springs back to
# its minimum, the size it started with.
read -r about_x _ < <(answer place "$M" $cmdAbout) || fail "no answer from the probe: place $M $cmdAbout"
read -r _ _ inp_w _ < <(answer place "$M" $txtInp) || fail "no answer from the probe: place $M $txtInp"
read -r cw ch < <(answer client "$M") || fail "no answer from the probe: client $M"
client_is() { [[ $(probe client "$M") == "$1 $2" ]]; }
xdotool windowsize "$main" $((cw + 150)) "$ch"
wait_until 5 client_is $((cw + 150)) "$ch" || fail "not 150 px wider: $(probe client "$M")"
read -r about_x2 _ < <(answer place "$M" $cmdAbout) || fail "no answer from the probe: place $M $cmdAbout"
read -r _ _ inp_w2 _ < <(answer place "$M" $txtInp) || fail "no answer from the probe: place $M $txtInp"
((about_x2 - about_x == 150 && inp_w2 - inp_w == 150)) ||
  fail "150 px wider: cmdAbout moved $((about_x2 - about_x)), txtInp grew $((inp_w2 - inp_w))"
xdotool windowsize "$main" 300 200
wait_until 5 client_is "$cw" "$ch" || fail "below the minimum: client $(probe client "$M")"
read -r _ _ w h < <(answer outer "$M") || fail "no answer from the probe: outer $M"
[[ $w -eq 453 && $h -eq 333 ]] || fail "below the minimum: ${w}x$h"
# The X window follows what the program kept once it is asked to.
xdotool windowsize "$main" "$cw" "$ch"
sized "$main" "$cw" "$ch" || fail "the X window is $(client "$main" | cut -d' ' -f3,4)"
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
  focused "$M" "$1" || fail "the click gave control $1 no focus"
  xdotool key --clearmodifiers End shift+Home BackSpace
  if LC_ALL=C grep -q '^[ -~]*$' <<<"$2"; then
    xdotool type --delay 20 "$2"
  else
    printf "%s" "$2" | xclip -selection clipboard 2>/dev/null
    xdotool key --clearmodifiers ctrl+v
  fi
  text_becomes "$M" "$1" "$2" 30 || fail "typed $2, box holds $(text "$M" "$1")"
}
type_into $txtInp "$control"
type_into $txtOut "$copy"
click "$main" "$M" $cmdStart
bytes=$(find "$work/control" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
box=$(box_text success)
[[ $box == "Сравнение закончено. ОК!"$'\n'"Проверено файлов: 4, $bytes Б." ]] || fail "success box: $box"
[[ ! -e $list ]] || fail "the list file stayed after success"
[[ $(text "$M" $lblMsg) == *"Количество обработанных файлов - (4)" ]] || fail "label after success"
pass "run to success"

# A run to a difference: no box, the label names the pair, the list stays.
printf 'bytes of sub/b.bin, changed\n' >"$work/копия/sub/b.bin"
click "$main" "$M" $cmdStart
text_matches "$M" $lblMsg "*Несовпадение файлов" || true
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
Пропущены системные папки корня диска: \$RECYCLE.BIN, System Volume Information
Проверено файлов: "*"." ]] ||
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
text_matches "$M" $lblMsg "*Несовпадение файлов" || true
label=$(text "$M" $lblMsg)
[[ $label == "Обрабатываю файл
["*"…"*"f.txt]
Количество обработанных файлов - (1)
Несовпадение файлов" ]] || fail "long label: $label"
pass "a long path leaves the verdict whole"

# Every size change paints the label whole and shortens the path anew: more
# of it shows in a wider window, and at the first size again what showed
# there. No pixel of the narrower text stays behind.
read -r cw ch < <(probe client "$M")
longer_label() { local now; now=$(text "$M" $lblMsg); ((${#now} > ${#label})); }
xdotool windowsize "$main" 1200 "$ch"
wait_until 5 longer_label || fail "wider, the label still shows: $(text "$M" $lblMsg)"
painted "$main" "$work/label-wide.png" || fail "wider, the window's picture did not settle"
xdotool windowunmap --sync "$main"
xdotool windowmap --sync "$main"
# Mapped again, painted whole: the picture it had.
repainted_as_wide() {
  import -window "$main" "$work/label-repainted.png"
  stale=$(compare -metric AE "$work/label-wide.png" "$work/label-repainted.png" null: 2>&1) || true
  [[ $stale == 0 ]]
}
wait_until 5 repainted_as_wide || fail "wider, $stale pixels of the label were stale"
xdotool windowsize "$main" "$cw" "$ch"
text_becomes "$M" $lblMsg "$label" || fail "narrower again, the label shows: $(text "$M" $lblMsg)"
pass "the label painted whole and shortened anew at each size"

# A name outside code page 1251 cannot be a line of TREE.DAT: it is compared
# at its place all the same, so an exact copy is «ОК» and a damaged one named.
mkdir -p "$work/music" "$work/music-copy"
for f in "0 вступление.mp3" "Beyoncé - Halo.mp3"; do printf 'song\n' >"$work/music/$f"; done
cp -a "$work/music/." "$work/music-copy/"
printf 'noise\n' >"$work/music-copy/0 вступление.mp3"
type_into $txtInp "$(win_path "$work/music")"
type_into $txtOut "$(win_path "$work/music-copy")"
music_label() {  # the label's last line waited for
  click "$main" "$M" $cmdStart
  text_matches "$M" $lblMsg "*$1" || true
  label=$(text "$M" $lblMsg)
}
music_label "Несовпадение файлов"
[[ $label == "Обрабатываю файл
[\0 вступление.mp3]
Количество обработанных файлов - (1)
Несовпадение файлов" ]] || fail "difference before the odd name: $label"
[[ -e $list ]] || fail "the list file was deleted after a difference"
cp "$work/music/0 вступление.mp3" "$work/music-copy/"
printf 'other\n' >"$work/music-copy/Beyoncé - Halo.mp3"
music_label "Несовпадение файлов"
[[ $label == "Обрабатываю файл
[\Beyoncé - Halo.mp3]
Количество обработанных файлов - (2)
Несовпадение файлов" ]] || fail "the odd name: $label"
! still_open '^Mirvel$' || fail "a box for the odd name"
[[ -e $list ]] || fail "the list file was deleted after the odd name's difference"
cp "$work/music/Beyoncé - Halo.mp3" "$work/music-copy/"
click "$main" "$M" $cmdStart
[[ $(box_text "odd name") == "Сравнение закончено. ОК!"$'\n'"Проверено файлов: "* ]] || fail "no success box with the odd name"
[[ ! -e $list ]] || fail "the list file stayed after success"
type_into $txtInp "$control"
type_into $txtOut "$copy"
pass "a name outside the code page: compared at its place, an exact copy «ОК»"

# The picker: a fixed client area of 3015 x 3735 twips, centred, modal, the
# focus in the drive list, opening in the current directory; Enter and Esc
# press nothing; OK puts the open directory, as a folder path, in the box.
picker=$(click_opening "$main" "$M" $cmdInp "^$D\$") || fail "the picker did not open"
read -r cw ch < <(answer client "$D") || fail "no answer from the probe: client $D"
[[ $cw -eq 201 && $ch -eq 249 ]] || fail "picker client ${cw}x$ch, not 201x249"
read -r left top w h < <(answer outer "$D") || fail "no answer from the probe: outer $D"
((2 * left + w >= 1279 && 2 * left + w <= 1281 && 2 * top + h >= 1023 && 2 * top + h <= 1025)) ||
  fail "picker not centred: $left,$top ${w}x$h"
[[ $(probe enabled "$M") == 0 ]] || fail "the main window takes input under the picker"
[[ $(probe focus "$D") == "$drvBox" ]] || fail "the focus is not in the drive list"
[[ $(probe items "$D" $dirBox | tail -n 1) == *sub ]] || fail "the picker did not open in the current directory"
shot "$picker" windows_picker
win_keys "$picker" "$D" Return Escape
still_open "^$D\$" || fail "Enter or Esc closed the picker"
click "$picker" "$D" $dirOk
gone "^$D\$" || fail "OK did not close the picker"
text_becomes "$M" $txtInp "$control\\" || fail "picked: $(text "$M" $txtInp)"
enabled() { [[ $(probe enabled "$M") == 1 ]]; }
wait_until 5 enabled || fail "the main window takes no input after the picker"
pass "picker: size, place, modal, OK"

# A drive that is not ready: the drive list goes back, silently; a drive
# that is: its current directory, and its root as a folder path.
picker=$(click_opening "$main" "$M" $cmdInp "^$D\$") || fail "the picker did not open again"
probe items "$D" $drvBox | grep '^q:' >/dev/null || fail "the drive list lacks q:"
rmdir "$work/medium"
win_keys "$picker" "$D" q
! still_open '^Mirvel$' || fail "a box for a drive that is not ready"
[[ $(text "$D" $drvBox) == z:* ]] || fail "not-ready drive: the list shows $(text "$D" $drvBox)"
win_keys "$picker" "$D" c
first_dir_is() { [[ $(probe items "$D" $dirBox | head -n 1) == "$1" ]]; }
text_matches "$D" $drvBox 'c:*' && wait_until 5 first_dir_is 'C:\' || fail "drive c: not opened"
click "$picker" "$D" $dirOk
gone "^$D\$" || fail "OK did not close the picker"
text_becomes "$M" $txtInp 'C:\' || fail "root picked as $(text "$M" $txtInp)"
pass "picker: drive not ready reverts, drive root picked as C:\\"

# Cancel puts the remembered folder back over what was typed; the title
# bar's close changes nothing.
type_into $txtInp typed
picker=$(click_opening "$main" "$M" $cmdInp "^$D\$") || fail "the picker did not open for Cancel"
first_dir_is 'C:\' || fail "the picker did not start at the last pick"
click "$picker" "$D" $dirCancel
gone "^$D\$" || fail "Cancel did not close the picker"
focused "$M" $cmdInp || fail "after Cancel the focus is on $(probe focus "$M"), not cmdInp"
text_becomes "$M" $txtInp 'C:\' || fail "after Cancel: $(text "$M" $txtInp)"
type_into $txtInp typed
picker=$(click_opening "$main" "$M" $cmdInp "^$D\$") || fail "the picker did not open for the close box"
win_keys "$picker" "$D" alt+F4
gone "^$D\$" || fail "the title bar's close did not close the picker"
! still_open '^Mirvel$' || fail "a box after the close box"
[[ $(text "$M" $txtInp) == typed ]] || fail "after the close box: $(text "$M" $txtInp)"
type_into $txtInp "$control"
pass "picker: Cancel and the close box"

# The About box: 5500 x 4000 twips, centred, its texts; the main window
# takes no input; Esc leaves it open, Enter closes it, the title bar too.
open_about() {
  about=$(click_opening "$main" "$M" $cmdAbout "^$A\$") || fail "the About box did not open"
}
# From here on the keyboard is a Russian one: the access keys' letters have
# keys of their own (xdotool's borrowed keycodes reach wine as no key).
layout ru
open_about
read -r left top w h < <(answer outer "$A") || fail "no answer from the probe: outer $A"
[[ $w -eq 367 && $h -eq 267 ]] || fail "About box ${w}x$h, not 367x267"
((2 * left + w >= 1279 && 2 * left + w <= 1281 && 2 * top + h >= 1023 && 2 * top + h <= 1025)) ||
  fail "About box not centred: $left,$top"
[[ $(text "$A" 210) == Мирвель && $(text "$A" 215) == "Программа для сравнения двух каталогов
на совпадение со всеми подкаталогами." ]] || fail "About texts"
[[ $(text "$A" 212) == "Версия 1.00$(printf '%53s' '')20.11.2000" ]] || fail "version line"
shot "$about" windows_about
# A click on the main window under the box, which stays the active one.
read -r x y w h < <(answer place "$M" $cmdExit) || fail "no answer from the probe: place $M $cmdExit"
xdotool mousemove --window "$main" $((x + w / 2)) $((y + h / 2)) click 1
still_running "$first" || fail "«Выход» worked under the About box"
win_keys "$about" "$A" Escape
still_open "^$A\$" || fail "Esc closed the About box"
win_keys "$about" "$A" Return
gone "^$A\$" || fail "Enter did not close the About box"
focused "$M" $cmdAbout || fail "after the About box the focus is on $(probe focus "$M"), not cmdAbout"
open_about
win_keys "$about" "$A" alt+Cyrillic_o
gone "^$A\$" || fail "Alt+О did not close the About box"
open_about
win_keys "$about" "$A" alt+F4
gone "^$A\$" || fail "the title bar's close did not close the About box"
pass "About box"

# Tab goes from txtOut through cmdStart to cmdAbout; Enter in a text box
# presses nothing, Enter on a focused button presses it; Alt+О opens the box.
click "$main" "$M" $txtOut
focused "$M" $txtOut || fail "the click gave txtOut no focus"
win_keys "$main" "$M" Return
! still_open '^Mirvel$' && ! still_open "^$A\$" || fail "Enter in a text box pressed a button"
win_keys "$main" "$M" Tab
focused "$M" "$cmdStart" || fail "Tab from txtOut went to $(probe focus "$M")"
win_keys "$main" "$M" Tab Return
about=$(window "^$A\$") || fail "Enter on the focused cmdAbout did not open the box"
win_keys "$about" "$A" Return
gone "^$A\$" || fail "Enter did not close the About box"
win_keys "$main" "$M" alt+Cyrillic_o
about=$(window "^$A\$") || fail "Alt+О did not open the About box"
win_keys "$about" "$A" Return
gone "^$A\$" || fail "Enter did not close the About box"
pass "Tab, Enter on a button, access keys"

# A long comparison runs off the window's thread: the window answers and
# shows the hourglass meanwhile, the boxes take no typing or pasting, and
# «Выход» ends the program at once, the list file left as it was.
# Sparse files, many gigabytes: the run is ended long before it could end.
mkdir -p "$work/long/control" "$work/long/copy"
for i in 1 2 3 4 5 6 7 8; do
  truncate -s 8G "$work/long/control/big$i.bin" "$work/long/copy/big$i.bin"
done
layout us
long_control=$(win_path "$work/long/control") long_copy=$(win_path "$work/long/copy")
type_into $txtInp "$long_control"
type_into $txtOut "$long_copy"
layout ru
# The pointer as X shows it (the Win32 cursor of another process cannot be
# asked for under wine); wine gives it the picture of what lies under it
# when it next handles the motion.
xdotool mousemove --window "$main" 200 150
wait_until 5 pointer_at "$main" 200 150 || fail "the pointer did not reach the main window"
idle=$(pointer)
click "$main" "$M" $cmdStart
xdotool mousemove --window "$main" 200 150
text_matches "$M" $lblMsg '*\[\\big*' || fail "the window did not answer during the run"
busy_pointer() { [[ $(pointer) != "$idle" ]]; }
wait_until 2 busy_pointer || fail "no hourglass during the run"
# The boxes keep the texts being checked: typing, deleting and pasting into
# either change nothing. Tab, the last key, has moved the focus once the
# keys before it were handled.
layout us
printf pasted | xclip -selection clipboard 2>/dev/null
for box in "$txtInp $long_control $cmdOut" "$txtOut $long_copy $cmdStart"; do
  read -r id held next <<<"$box"
  click "$main" "$M" "$id"
  focused "$M" "$id" || fail "the click gave control $id no focus during the run"
  xdotool key --clearmodifiers End BackSpace Home Delete
  xdotool type --delay 20 typed
  xdotool key --clearmodifiers ctrl+v Tab
  focused "$M" "$next" || fail "the keys typed into control $id were not handled"
  [[ $(text "$M" "$id") == "$held" ]] || fail "during the run control $id became $(text "$M" "$id")"
done
layout ru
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
win_keys "$main" "$M" alt+Cyrillic_yeru
ended "$third" || fail "Alt+ы did not end the program"
"$wine" "$work/app/mirvel.exe" >"$work/fourth.log" 2>&1 &
fourth=$!
x_session_pids+=($fourth)
main=$(window "^$M\$") || fail "a new copy did not open"
ready || fail "the new copy takes no keys"
win_keys "$main" "$M" alt+F4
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
read -r left top w h < <(answer outer "$M") || fail "no answer from the probe: outer $M"
[[ $w -eq 680 && $h -eq 500 && $left -eq 300 && $top -eq 262 ]] ||
  fail "at 150 %: ${w}x$h at $left,$top, not 680x500 at 300,262"
read -r _ _ w h < <(answer place "$M" $cmdStart) || fail "no answer from the probe: place $M $cmdStart"
[[ $w -eq 290 && $h -eq 38 ]] || fail "at 150 %: cmdStart ${w}x$h, not 290x38"
win_keys "$main" "$M" alt+Cyrillic_yeru
ended "$fifth" || fail "Alt+ы did not end the program at 150 %"
pass "150 %: sized and placed at 144 dpi"
