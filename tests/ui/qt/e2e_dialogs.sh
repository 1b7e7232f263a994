#!/usr/bin/env bash
# The directory picker and the About box in the real mirvel, under Xvfb with
# openbox, driven by xdotool: a pick with OK that a run then uses, Enter and
# Esc pressing nothing in the picker, its title-bar close changing nothing,
# the About box's size and place, Esc not closing it, Enter, Alt+О and the
# title bar closing it.
#
#   e2e_dialogs.sh MIRVEL [SHOT_DIR]
#
# With SHOT_DIR (or MIRVEL_SHOTS) set, screenshots of both dialogs go there;
# with MIRVEL_E2E_KEEP set, the logs of Xvfb, openbox and mirvel are shown.
set -euo pipefail
mirvel=$(realpath "$1")
shots=${2:-${MIRVEL_SHOTS:-}}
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

# The control tree is the program's current directory: the picker opens
# there when nothing was picked yet.
mkdir -p "$work/app" "$work/control/sub" "$work/copy/sub"
cp "$mirvel" "$work/app/mirvel"
for f in a.txt sub/b.txt; do printf 'bytes of %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done

visible() {  # name pattern: waits up to 10 s for the window, prints its id
  timeout 10 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep .
}
absent() {  # name pattern, seconds: true when no such window shows by then
  for _ in $(seq $(($2 * 10))); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Client geometry of a window: left top width height, in pixels.
client() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ +Width:/ {w=$NF} /^ +Height:/ {h=$NF} END {print x, y, w, h}'
}
# Outer geometry of a framed window, the same way.
outer() {
  local x y w h fl fr ft fb
  read -r x y w h < <(client "$1")
  read -r fl fr ft fb < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo $((x - fl)) $((y - ft)) $((w + fl + fr)) $((h + ft + fb))
}
shot() {  # window id, name: the window with its frame
  [[ -n $shots ]] || return 0
  mkdir -p "$shots"
  sleep 0.3
  local l t w h
  read -r l t w h < <(outer "$1")
  import -window root "$work/root.png"
  convert "$work/root.png" -crop "${w}x${h}+${l}+${t}" +repage "$shots/$2.png"
}
# A click at a point of a window's client area, in twips (96 dpi).
click() { xdotool mousemove --window "$1" $(($2 / 15)) $(($3 / 15)) click 1; sleep 0.2; }

(cd "$work/control" && exec "$work/app/mirvel") >"$work/mirvel.log" 2>&1 &
x_session_pids+=($!)
main=$(visible '^Мирвель$') || fail "the main window did not open"
sleep 0.5
read -r _ _ main_w main_h < <(client "$main")
pick_control() { xdotool windowactivate --sync "$main"; click "$main" 1000 540; }

# The picker: its client area, centred, Enter and Esc pressing nothing.
pick_control
picker=$(visible '^Выбор каталога$') || fail "the picker did not open"
sleep 0.5
read -r _ _ w h < <(client "$picker")
[[ $w -eq 201 && $h -eq 249 ]] || fail "picker client area ${w}x${h}, not 201x249"
read -r l t ow oh < <(outer "$picker")
# Placed at load from the frame last seen, the main window's: openbox gives
# that one a grip at its bottom, a fixed dialog none, hence the slack.
(( l >= (1280 - ow) / 2 - 1 && l <= (1280 - ow) / 2 + 1 && t >= (1024 - oh) / 2 - 3 && t <= (1024 - oh) / 2 + 1 )) ||
  fail "picker not centred: ${ow}x${oh} at $l,$t"
shot "$picker" dialogs-picker
xdotool windowactivate --sync "$picker" key Return Escape Tab Return Tab Escape
still_open '^Выбор каталога$' || fail "Enter or Esc closed the picker"
pass "picker ${w}x${h} centred at $l,$t; Enter and Esc press nothing"

# OK: the open directory, the control tree, goes into the box; a run with
# the copy typed in then succeeds.
click "$picker" 600 3420
absent '^Выбор каталога$' 5 || fail "OK did not close the picker"
xdotool windowactivate --sync "$main"
click "$main" 4000 1140
xdotool type --delay 2 "$work/copy"
click "$main" $((main_w * 15 / 2)) 3400
box=$(visible '^Mirvel$') || fail "no box after a run with the picked directory"
xdotool windowactivate --sync "$box" key Return
absent '^Mirvel$' 5 || fail "the box did not close"
pass "picked with OK, and the run used it"

# Closing the picker from its title bar changes nothing: the run again
# succeeds.
pick_control
picker=$(visible '^Выбор каталога$') || fail "the picker did not open again"
sleep 0.3
xdotool windowactivate --sync "$picker" key alt+F4
absent '^Выбор каталога$' 5 || fail "the title bar's close did not close the picker"
xdotool windowactivate --sync "$main"
click "$main" $((main_w * 15 / 2)) 3400
box=$(visible '^Mirvel$') || fail "no box after closing the picker from its title bar"
xdotool windowactivate --sync "$box" key Return
absent '^Mirvel$' 5 || fail "the box did not close"
pass "picker closed from its title bar, the box unchanged"

# The About box: 5500 x 4000 twips with its frame, centred, Esc closing
# nothing, Enter closing it; then Alt+О closing it.
open_about() {
  xdotool windowactivate --sync "$main"
  click "$main" $((main_w * 15 - 150 - 700)) $((main_h * 15 - 150 - 180))
  visible "^О программе 'Мирвель'$"
}
about=$(open_about) || fail "the About box did not open"
sleep 0.5
read -r l t ow oh < <(outer "$about")
[[ $ow -eq 367 && $oh -eq 267 ]] || fail "About box ${ow}x${oh} with its frame, not 367x267"
(( l >= 455 && l <= 457 && t >= 378 && t <= 379 )) || fail "About box not centred: at $l,$t"
shot "$about" dialogs-about
xdotool windowactivate --sync "$about" key Escape
still_open "^О программе 'Мирвель'$" || fail "Esc closed the About box"
xdotool windowactivate --sync "$about" key Return
absent "^О программе 'Мирвель'$" 5 || fail "Enter did not close the About box"
about=$(open_about) || fail "the About box did not open again"
read -r l2 t2 ow2 oh2 < <(outer "$about")
[[ "$l2 $t2 $ow2 $oh2" == "$l $t $ow $oh" ]] || fail "opened again at $l2,$t2 ${ow2}x${oh2}"
setxkbmap -layout ru
sleep 0.3
xdotool windowactivate --sync "$about" key alt+Cyrillic_o
absent "^О программе 'Мирвель'$" 5 || fail "Alt+О did not close the About box"
about=$(open_about) || fail "the About box did not open a third time"
# Minimized as openbox's title bar button does it: back at once, not hidden.
xdotool windowminimize "$about"
sleep 1
xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN && fail "the About box stayed minimized"
visible "^О программе 'Мирвель'$" >/dev/null || fail "the minimized About box did not come back"
xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN && fail "the main window stayed minimized"
xdotool windowactivate --sync "$about" key alt+F4
absent "^О программе 'Мирвель'$" 5 || fail "the title bar's close did not close the About box"
pass "About box ${ow}x${oh} at $l,$t; Esc kept it, Enter, Alt+О and the title bar closed it, minimized it came back"
echo "dialogs end to end: 4 passed, 0 failed"
