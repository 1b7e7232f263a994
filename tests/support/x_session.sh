# Sourced by the end-to-end scripts: a display of our own (Xvfb on a free
# number) with openbox on it, wine on that display, and what the scripts do
# with them. Every wait is on a condition, polled, up to a bound.
#
#   e2e_begin [PROGRAM PROBE [SHOTS]]
#                          makes $work, removed with the script after the
#                          hooks in e2e_end_hooks, wine and the display; with
#                          MIRVEL_E2E_KEEP set, its logs are shown first. A
#                          window's script passes its arguments: the program
#                          under test ($program), its probe ($probe_program)
#                          and where screenshots go ($shots, else
#                          MIRVEL_SHOTS; "" for none)
#   fail TEXT, pass TEXT   a step's verdict; fail shows the logs' tails and ends
#   x_session_start WORK   sets DISPLAY, XDG_RUNTIME_DIR and QT_QPA_PLATFORM;
#                          logs go to WORK/xvfb.log and WORK/openbox.log
#   wine_prefix_make, wine_server_start
#                          a fresh wine prefix in $work/prefix, then its
#                          server and one warm-up process (see below)
x_session_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
x_session_pids=()
e2e_end_hooks=()
x_session_end() {
  for p in "${x_session_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
e2e_end() {
  local hook
  for hook in "${e2e_end_hooks[@]}"; do "$hook" || true; done
  [[ -n ${WINEPREFIX:-} && $WINEPREFIX == "$work"/* ]] && { wineserver -k 2>/dev/null || true; }
  x_session_end
  if [[ -n ${MIRVEL_E2E_KEEP:-} ]]; then
    for log in "$work"/*.log; do [[ -e $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }; done
  fi
  rm -rf "$work"
}
# A FUSE mount at MOUNT holding slow.bin, SIZE zero bytes read through in
# about SECONDS (identity_fs.py); unmounted at the end. Fails where FUSE
# cannot mount.
slow_mount() {  # mount point, size, seconds
  [[ -c /dev/fuse ]] || return 1
  mkdir -p "$1"
  /usr/bin/python3 "$x_session_support/identity_fs.py" \
    "{\"\": {\"dir\": 1}, \"slow.bin\": {\"zeros\": $2, \"seconds\": $3}}" "$1" \
    >"$work/slow_fs.log" 2>&1 &
  slow_fs_pid=$!
  slow_fs_mount=$1
  e2e_end_hooks+=(slow_unmount)
  wait_until 5 grep -q " $1 " /proc/self/mountinfo
}
slow_unmount() {
  umount -l "$slow_fs_mount" 2>/dev/null || fusermount -u -z "$slow_fs_mount" 2>/dev/null
  kill "$slow_fs_pid" 2>/dev/null
  wait "$slow_fs_pid" 2>/dev/null
  return 0
}
# The X window's caption.
caption_is() { [[ $(xdotool getwindowname "$1" 2>/dev/null) =~ $2 ]]; }  # window id, regex

e2e_begin() {
  if (($#)); then
    program=$(realpath "$1")
    probe_program=$(realpath "$2")
    shots=${3:-${MIRVEL_SHOTS:-}}
    [[ -z $shots ]] || shots=$(realpath -m "$shots")
  fi
  work=$(mktemp -d)
  trap e2e_end EXIT
}
fail() {
  echo "FAILED: $*" >&2
  for log in "$work"/*.log; do [[ -e $log ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }; done
  exit 1
}
pass() { echo "ok: $*"; }

# Whether COMMAND... holds within SECONDS (whole), asked every 50 ms.
# Arguments are passed as they are: nothing is evaluated again.
wait_until() {
  local seconds=$1 deadline
  shift
  deadline=$((${EPOCHREALTIME//[!0-9]/} + seconds * 1000000))
  until "$@"; do
    ((${EPOCHREALTIME//[!0-9]/} < deadline)) || return 1
    sleep 0.05
  done
}
not() { ! "$@"; }
dead() { ! kill -0 "$1" 2>/dev/null; }
# Whether either command holds: either_of COMMAND... -- COMMAND...
either_of() {
  local first=()
  while [[ $1 != -- ]]; do first+=("$1"); shift; done
  shift
  "${first[@]}" || "$@"
}

# Whether the window manager has taken the screen and offers what xdotool
# asks of it (it announces itself before it lists what it supports).
x_session_managed() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window &&
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW
}
# One try: Xvfb, then openbox managing its screen. Fails when either does not
# come up (servers started side by side can race for a display number).
x_session_try() {
  local work=$1 xvfb wm
  rm -f "$work/display"
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  x_session_pids+=($xvfb)
  wait_until 10 test -s "$work/display" || return 1
  export DISPLAY=:$(head -n1 "$work/display")
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  x_session_pids+=($wm)
  wait_until 10 either_of dead "$wm" -- x_session_managed
  kill -0 "$xvfb" 2>/dev/null && kill -0 "$wm" 2>/dev/null && x_session_managed || {
    kill "$wm" "$xvfb" 2>/dev/null || true
    return 1
  }
}
x_session_start() {
  local work=$1
  local try
  for try in 1 2 3; do
    x_session_try "$work" && break
    [[ $try -lt 3 ]] || { echo "no X session" >&2; return 1; }
    sleep 0.5
  done
  mkdir -p -m 700 "$work/run"
  export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb LANG=C.UTF-8
  unset SESSION_MANAGER
}

# Windows, found by name (a pattern) and told by id.
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep .; }
# Waits for a visible window whose name matches, up to SECONDS (10); prints its id.
window() { wait_until "${2:-10}" visible_window "$1" >/dev/null && visible_window "$1"; }
# Waits up to SECONDS (5) for no visible window whose name matches.
gone() { wait_until "${2:-5}" not visible_window "$1" >/dev/null; }
# Whether a window whose name matches is still there half a second on: what
# must not happen is given the time it would take.
still_open() { sleep 0.5; visible_window "$1" >/dev/null; }
# Waits up to SECONDS (5) for the process PID to end.
ended() { wait_until "${2:-5}" dead "$1"; }
# Whether the process PID still runs half a second on.
still_running() { sleep 0.5; kill -0 "$1" 2>/dev/null; }

# A window's client area: left top width height, in pixels of the screen.
client() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ +Width:/ {w=$NF} /^ +Height:/ {h=$NF} END {print x, y, w, h}'
}
# Its frame, once the window manager has framed it: left right top bottom.
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; }
frame() {
  wait_until 10 framed "$1" || return 1
  xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'
}
# Its outer rectangle with the frame: left top width height.
outer() {
  local x y w h fl fr ft fb
  read -r x y w h < <(client "$1")
  read -r fl fr ft fb < <(frame "$1") || return 1
  echo $((x - fl)) $((y - ft)) $((w + fl + fr)) $((h + ft + fb))
}
# Waits up to SECONDS (5) until the window's client area is WIDTH x HEIGHT.
client_size_is() { [[ $(client "$1" | cut -d' ' -f3,4) == "$2 $3" ]]; }
sized() { wait_until "${4:-5}" client_size_is "$1" "$2" "$3"; }  # id width height [seconds]
# With $shots set, keeps the window with its frame, and what lies over it,
# as $shots/NAME.png.
shot() {  # window id, name
  [[ -n ${shots:-} ]] || return 0
  mkdir -p "$shots"
  painted "$1" "$work/shot.png" || true
  local l t w h
  read -r l t w h < <(outer "$1")
  import -window root "$work/root.png"
  convert "$work/root.png" -crop "${w}x${h}+${l}+${t}" +repage "$shots/$2.png"
}

# Whether the pointer stands at X Y of the window's client area: from then
# on the display shows the picture the window holds.
pointer_at() {  # window id, x, y
  local x y
  read -r x y _ _ < <(client "$1")
  [[ $(xdotool getmouselocation) == "x:$((x + $2)) y:$((y + $3)) "* ]]
}
# Grabs the window into FILE; true when the picture is the one grabbed before.
grab_again() {  # window id, file
  [[ -e $2 ]] && mv -f "$2" "$2.last"
  import -window "$1" "$2" && [[ -e $2.last ]] &&
    [[ $(compare -metric AE "$2" "$2.last" null: 2>&1) == 0 ]]
}
# Waits up to 5 s until two grabs of the window in a row agree, the last in
# FILE: its paint has reached the screen.
painted() { rm -f "$2" "$2.last"; wait_until 5 grab_again "$1" "$2"; }  # window id, file

# Input. Keys go where the focus is: the window is raised and focused first.
keys() {  # window id, keys...
  xdotool windowactivate --sync "$1"
  shift
  xdotool key --clearmodifiers "$@"
}
# The pointer's picture as the display shows it, "WxH+XHOT+YHOT CHECKSUM".
pointer() { "$x_session_support/x_pointer.py"; }
# A click at a point of a window's client area, in pixels.
click_at() {  # window id, x, y
  xdotool windowactivate --sync "$1"
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
# The keyboard's layout; done once the server reports it.
layout_is() { setxkbmap -query | grep -q "^layout: *$1\$"; }
layout() { setxkbmap -layout "$1" && wait_until 5 layout_is "$1"; }

# Wine, on the display started above, in a prefix of its own under $work.
# A Russian Windows' ANSI code page, 1251; WINE names the loader (wine).
wine=${WINE:-wine}
wine_prefix_make() {
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=ru_RU.UTF-8
  "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || return 1
  # Made: the server that made it ends now rather than when it times out,
  # saving the prefix first.
  wineserver -k 15 2>/dev/null || true
  wineserver -w
}
# Kept running, the server makes each later wine process start fast; it
# reads the prefix's drive letters when it starts.
wine_server_start() {
  wineserver -p 2>/dev/null || true
  "$wine" cmd /c exit >/dev/null 2>&1 || true  # warm-up
}
# A host path as the Windows programs see it: the host's root is drive Z:.
win_path() { printf 'Z:%s' "${1//\//\\}"; }

# The window probe ($probe_program, a Windows program) reads a window from
# outside by its title: see tests/ui/win32/window_probe.cpp.
probe() { "$wine" "$probe_program" "$@" 2>/dev/null | tr -d '\r'; }
text() { probe text "$1" "$2"; }  # title, control id
# The probe's answer, asked again for up to 5 s while it gives none.
probe_answered() { probe_out=$(probe "$@") && [[ -n $probe_out ]]; }
answer() { wait_until 5 probe_answered "$@" && printf '%s\n' "$probe_out"; }
# Waits up to SECONDS (5) until the control's text matches PATTERN (a glob).
text_is() { [[ $(text "$1" "$2") == $3 ]]; }
text_matches() { wait_until "${4:-5}" text_is "$1" "$2" "$3"; }  # title, id, pattern [seconds]
# Waits up to SECONDS (5) until the control's text is TEXT.
text_equal() { [[ $(text "$1" "$2") == "$3" ]]; }
text_becomes() { wait_until "${4:-5}" text_equal "$1" "$2" "$3"; }  # title, id, text [seconds]
# Waits up to SECONDS (5) until the control ID has the window's focus.
focus_is() { [[ $(probe focus "$1") == "$2" ]]; }
focused() { wait_until "${3:-5}" focus_is "$1" "$2"; }  # title, control id [seconds]
# Raises the window and waits until wine has made it the foreground window:
# input sent before then may reach the window that was.
activate() {  # window id, title
  xdotool windowactivate --sync "$1"
  wait_until 5 is_active "$2" || fail "$2 did not become the active window"
}
is_active() { [[ $(probe active "$1") == 1 ]]; }
win_keys() {  # window id, title, keys...
  activate "$1" "$2"
  shift 2
  xdotool key --clearmodifiers "$@"
}
# Clicks the middle of a control found by the probe (a window's client area
# is its X window under wine).
click() {  # window id, title, control id
  local x y w h
  read -r x y w h < <(answer place "$2" "$3") || fail "no control $3 in $2"
  activate "$1" "$2"
  xdotool mousemove --sync --window "$1" $((x + w / 2)) $((y + h / 2)) click 1
}
# Clicks a control whose press opens a modal window titled OPENS, and prints
# that window's id. Under load wine has been seen to lose such a click: when
# nothing opens within 5 s it is clicked once more (a modal window already
# opening takes that click from its owner, which is disabled).
click_opening() {  # window id, title, control id, OPENS
  click "$1" "$2" "$3"
  window "$4" 5 || { click "$1" "$2" "$3"; window "$4" 20; }
}

# Qt's windows have no controls X can see: the layout probe ($probe_program,
# a program of the build: tests/ui/qt/layout_probe.cpp) tells where the
# windows' layout puts each one.
# Where a control stands: x y w h in the window's client area.
layout_place() {  # window id, main|findings|dir, control
  if [[ $2 == main || $2 == findings ]]; then
    "$probe_program" "$2" $(client "$1" | cut -d' ' -f3,4) "$3"
  else
    "$probe_program" dir "$3"
  fi
}
# The middle of a control: x y in the window's client area.
layout_middle() {  # window id, main|findings|dir, control
  local x y w h
  read -r x y w h < <(layout_place "$@")
  echo $((x + w / 2)) $((y + h / 2))
}
layout_click() { click_at "$1" $(layout_middle "$@"); }  # window id, main|findings|dir, control
# Whether a control's place holds nothing but one colour, the frame's grey
# where a hidden button would stand.
layout_blank() {  # window id, main|findings, control
  local cx cy x y w h
  read -r cx cy _ _ < <(client "$1")
  read -r x y w h < <(layout_place "$@")
  import -window root "$work/blank.png"
  [[ $(convert "$work/blank.png" -crop "${w}x${h}+$((cx + x))+$((cy + y))" +repage -format '%k' info:) == 1 ]]
}
# Replaces the text of a box of the main window.
layout_type() {  # window id, control, text
  layout_click "$1" main "$2"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 2 "$3"
}
