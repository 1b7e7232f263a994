#!/usr/bin/env bash
# The directory picker and the About box in the real mirvel, under Xvfb with
# openbox, driven by xdotool: a pick with OK that a run then uses, Enter and
# Esc pressing nothing in the picker, its title-bar close changing nothing,
# the About box's size and place, Esc not closing it, Enter, Alt+О and the
# title bar closing it.
#
#   e2e_dialogs.sh MIRVEL LAYOUT_PROBE [SHOT_DIR]
#
# LAYOUT_PROBE tells where the windows' layout puts a control. With SHOT_DIR
# (or MIRVEL_SHOTS) set, screenshots of both dialogs go there; with
# MIRVEL_E2E_KEEP set, the logs of Xvfb, openbox and mirvel are shown.
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
e2e_begin "$@"
x_session_start "$work" || fail "no display"

# The control tree is the program's current directory: the picker opens
# there when nothing was picked yet.
mkdir -p "$work/app" "$work/control/sub" "$work/copy/sub"
cp "$program" "$work/app/mirvel"
for f in a.txt sub/b.txt; do printf 'bytes of %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done

(cd "$work/control" && exec "$work/app/mirvel") >"$work/mirvel.log" 2>&1 &
x_session_pids+=($!)
main=$(window '^Мирвель$') || fail "the main window did not open"
frame "$main" >/dev/null || fail "the window manager did not frame the main window"
pick_control() { layout_click "$main" main cmdInp; }

# The picker: its client area, centred, Enter and Esc pressing nothing.
pick_control
picker=$(window '^Выбор каталога$') || fail "the picker did not open"
read -r _ _ w h < <(client "$picker")
[[ $w -eq 201 && $h -eq 249 ]] || fail "picker client area ${w}x${h}, not 201x249"
# Placed at load from the frame last seen, the main window's: openbox gives
# that one a grip at its bottom, a fixed dialog none, hence the slack. The
# place settles once the manager has framed and moved it.
picker_centred() {
  read -r l t ow oh < <(outer "$picker")
  ((l >= (1280 - ow) / 2 - 1 && l <= (1280 - ow) / 2 + 1 && t >= (1024 - oh) / 2 - 3 && t <= (1024 - oh) / 2 + 1))
}
wait_until 5 picker_centred || fail "picker not centred: ${ow}x${oh} at $l,$t"
shot "$picker" dialogs-picker
keys "$picker" Return Escape Tab Return Tab Escape
still_open '^Выбор каталога$' || fail "Enter or Esc closed the picker"
pass "picker ${w}x${h} centred at $l,$t; Enter and Esc press nothing"

# OK: the open directory, the control tree, goes into the box; a run with
# the copy typed in then succeeds.
layout_click "$picker" dir dirOk
gone '^Выбор каталога$' || fail "OK did not close the picker"
layout_click "$main" main txtOut
xdotool type --delay 2 "$work/copy"
layout_click "$main" main cmdStart
box=$(window '^Mirvel$') || fail "no box after a run with the picked directory"
keys "$box" Return
gone '^Mirvel$' || fail "the box did not close"
pass "picked with OK, and the run used it"

# Closing the picker from its title bar changes nothing: the run again
# succeeds.
pick_control
picker=$(window '^Выбор каталога$') || fail "the picker did not open again"
frame "$picker" >/dev/null || fail "the window manager did not frame the picker"
keys "$picker" alt+F4
gone '^Выбор каталога$' || fail "the title bar's close did not close the picker"
layout_click "$main" main cmdStart
box=$(window '^Mirvel$') || fail "no box after closing the picker from its title bar"
keys "$box" Return
gone '^Mirvel$' || fail "the box did not close"
pass "picker closed from its title bar, the box unchanged"

# The About box: 5500 x 4000 twips with its frame, centred, Esc closing
# nothing, Enter closing it; then Alt+О closing it.
A="^О программе 'Мирвель'\$"
open_about() {
  layout_click "$main" main cmdAbout
  window "$A"
}
about=$(open_about) || fail "the About box did not open"
about_centred() {
  read -r l t ow oh < <(outer "$about")
  [[ $ow -eq 367 && $oh -eq 267 ]] && ((l >= 455 && l <= 457 && t >= 378 && t <= 379))
}
wait_until 5 about_centred || fail "About box ${ow}x${oh} with its frame at $l,$t, not 367x267 centred"
shot "$about" dialogs-about
keys "$about" Escape
still_open "$A" || fail "Esc closed the About box"
keys "$about" Return
gone "$A" || fail "Enter did not close the About box"
about=$(open_about) || fail "the About box did not open again"
read -r l2 t2 ow2 oh2 < <(outer "$about")
[[ "$l2 $t2 $ow2 $oh2" == "$l $t $ow $oh" ]] || fail "opened again at $l2,$t2 ${ow2}x${oh2}"
layout ru
keys "$about" alt+Cyrillic_o
gone "$A" || fail "Alt+О did not close the About box"
about=$(open_about) || fail "the About box did not open a third time"
# Minimized as openbox's title bar button does it: back at once, not hidden.
hidden() { xprop -id "$1" _NET_WM_STATE | grep _NET_WM_STATE_HIDDEN >/dev/null; }
xdotool windowminimize "$about"
still_open "$A" || fail "the minimized About box did not come back"
wait_until 2 not hidden "$about" || fail "the About box stayed minimized"
hidden "$main" && fail "the main window stayed minimized"
keys "$about" alt+F4
gone "$A" || fail "the title bar's close did not close the About box"
pass "About box ${ow}x${oh} at $l,$t; Esc kept it, Enter, Alt+О and the title bar closed it, minimized it came back"
echo "dialogs end to end: 4 passed, 0 failed"
