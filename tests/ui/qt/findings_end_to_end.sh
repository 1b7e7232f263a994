#!/usr/bin/env bash
# «Все различия» in the real mirvel under Xvfb with openbox, driven by
# xdotool: the button absent at start; a run to the first of three findings
# around equal files; Alt+В opening «Различия»; Alt+К putting exactly the
# three records of mirvel-check --all on the clipboard, in list order; Esc
# closing it; the button absent after a success; during a long continued
# check the hourglass over the main window only, and «Выход» ending the
# program within a second.
#
#   findings_end_to_end.sh MIRVEL CURSOR_PROBE [SHOT_DIR]
#
# With SHOT_DIR (or MIRVEL_SHOTS) set, screenshots go there.
set -euo pipefail
mirvel=$(realpath "$1")
probe=$(realpath "$2")
shots=${3:-${MIRVEL_SHOTS:-}}
[[ -z $shots ]] || shots=$(realpath -m "$shots")
work=$(mktemp -d)
source "$(dirname "$0")/../../support/x_session.sh"
cleanup() {
  x_session_end
  [[ -n ${MIRVEL_E2E_KEEP:-} ]] && cat "$work"/*.log >&2
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }
x_session_start "$work" || fail "no display"

mkdir -p "$work/app"
cp "$mirvel" "$work/app/mirvel"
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

ended() { for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done; return 1; }
client() {  # window id: left top width height of its client area
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ +Width:/ {w=$NF} /^ +Height:/ {h=$NF} END {print x, y, w, h}'
}
shot() {  # window id, name: the window with its frame
  [[ -n $shots ]] || return 0
  mkdir -p "$shots"
  sleep 0.5
  local x y w h fl fr ft fb
  read -r x y w h < <(client "$1")
  read -r fl fr ft fb < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  import -window root "$work/root.png"
  convert "$work/root.png" -crop "$((w + fl + fr))x$((h + ft + fb))+$((x - fl))+$((y - ft))" \
    +repage "$shots/$2.png"
}
# Clicks a point of the main window's client area given in twips (96 dpi).
click() { xdotool mousemove --window "$main" $(($1 / 15)) $(($2 / 15)) click 1; sleep 0.2; }
type_into() {  # twips left top, text
  click "$1" "$2"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 2 "$3"
}
start_run() { click $((client_w * 15 / 2)) 3400; }
# Whether the bottom row's left holds nothing but the frame's grey: where
# «Все различия» stands when shown (120, 525 twips from the bottom).
button_absent() {
  local x y
  read -r x y _ _ < <(client "$main")
  import -window root "$work/row.png"
  [[ $(convert "$work/row.png" -crop "$((1455 / 15))x$((375 / 15))+$((x + 120 / 15))+$((y + client_h - 525 / 15))" \
    +repage -format '%k' info:) == 1 ]]
}
# Alt+В, with the Russian keyboard's own key for the letter.
alt_ve() { xdotool windowactivate --sync "$main"; xdotool key --clearmodifiers alt+Cyrillic_ve; }
# What the clipboard holds, once it holds lines (up to 5 s).
clipboard() {
  for _ in $(seq 50); do
    xclip -o -selection clipboard 2>/dev/null && return 0
    sleep 0.1
  done
}

"$work/app/mirvel" >"$work/mirvel.log" 2>&1 &
first=$!
x_session_pids+=($first)
main=$(window '^Мирвель$') || fail "the main window did not open"
sleep 0.5
read -r _ _ client_w client_h < <(client "$main")
# The pointer over the main window while nothing runs.
xdotool mousemove --window "$main" $((client_w / 2)) 20
sleep 0.3
idle=$("$probe")
setxkbmap -layout ru
sleep 0.3
button_absent || fail "«Все различия» shows at start"
alt_ve
! still_open '^Различия' || fail "Alt+В opened «Различия» at start"
pass "no «Все различия» at start"

setxkbmap -layout us
type_into 3000 540 "$work/control"
type_into 3000 1140 "$work/copy"
setxkbmap -layout ru
sleep 0.3
start_run
for _ in $(seq 50); do [[ -e $list ]] && ! button_absent && break; sleep 0.1; done
! button_absent || fail "no «Все различия» after a difference"
shot "$main" findings_main_window
alt_ve
findings=$(window '^Различия') || fail "Alt+В did not open «Различия»"
sleep 1
# 9000 x 6000 twips with its frame, centred on 1280 x 1024.
read -r x y w h < <(client "$findings")
read -r fl fr ft fb < <(xprop -id "$findings" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
w=$((w + fl + fr)) h=$((h + ft + fb)) x=$((x - fl)) y=$((y - ft))
((w == 600 && h == 400 && 2 * x + w >= 1278 && 2 * x + w <= 1282 &&
  2 * y + h >= 1022 && 2 * y + h <= 1026)) || fail "«Различия» ${w}x$h at $x,$y"
shot "$findings" findings_window
xdotool windowactivate --sync "$findings"
xdotool key --clearmodifiers alt+Cyrillic_ka
[[ $(clipboard) == "$records" ]] || fail "Alt+К gave: $(xclip -o -selection clipboard 2>&1)"
[[ -e $list ]] || fail "the list went after the continued check"
pass "«Различия»: the three findings in list order, copied as mirvel-check --all's records"
xdotool key --clearmodifiers Escape
gone '^Различия' || fail "Esc did not close «Различия»"
pass "Esc closed «Различия»"

# A success: the button goes.
setxkbmap -layout us
type_into 3000 1140 "$work/control"
start_run
box=$(window '^Mirvel$') || fail "no box after a success"
xdotool windowactivate --sync "$box" key Return
gone '^Mirvel$' || fail "the box did not close"
button_absent || fail "«Все различия» after a success"
setxkbmap -layout ru
sleep 0.3
alt_ve
! still_open '^Различия' || fail "Alt+В opened «Различия» after a success"
pass "no «Все различия» after a success"

# A long continued check: a huge pair after the first finding. «Выход»
# ends the program within a second.
truncate -s 64G "$work/control/c" "$work/copy/c"
setxkbmap -layout us
type_into 3000 1140 "$work/copy"
start_run
for _ in $(seq 50); do ! button_absent && break; sleep 0.1; done
setxkbmap -layout ru
sleep 0.3
alt_ve
findings=$(window '^Различия') || fail "«Различия» did not open for the long check"
# Moved off the main window, which it covers when both are centred.
xdotool windowmove --sync "$findings" 0 700
sleep 1
kill -0 "$first" || fail "the program ended during the long check"
xdotool mousemove --window "$main" $((client_w / 2)) 20
sleep 0.3
[[ $("$probe") != "$idle" ]] || fail "no hourglass over the main window during the long check"
xdotool mousemove --window "$findings" 300 100
sleep 0.3
[[ $("$probe") == "$idle" ]] || fail "the hourglass over «Различия»"
pass "the hourglass over the main window, not over «Различия»"
xdotool windowactivate --sync "$main"
click $((client_w * 15 - 1455 - 1455 - 300 + 1455 / 2)) $((client_h * 15 - 150 - 375 / 2))
for _ in $(seq 10); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "«Выход» did not end the program within a second"
pass "«Выход» during a long continued check ended the program within a second"
