# Sourced: a display of our own (Xvfb on a free number) with openbox on it,
# ended with the calling script.
#
#   x_session_start WORK   sets DISPLAY, XDG_RUNTIME_DIR and QT_QPA_PLATFORM;
#                          logs go to WORK/xvfb.log and WORK/openbox.log
x_session_pids=()
x_session_end() {
  for p in "${x_session_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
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
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || return 1
  export DISPLAY=:$(head -n1 "$work/display")
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  x_session_pids+=($wm)
  for _ in $(seq 100); do
    kill -0 "$wm" 2>/dev/null || break
    x_session_managed && break
    sleep 0.1
  done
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
  sleep 0.5  # the manager takes over the screen after it announces itself
  mkdir -p -m 700 "$work/run"
  export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb LANG=C.UTF-8
  unset SESSION_MANAGER
}

# Waits for a visible window whose name matches, up to SECONDS (10); prints its id.
window() {
  local id
  for _ in $(seq $((${2:-10} * 10))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [[ -n $id ]] && {
      echo "$id"
      return 0
    }
    sleep 0.1
  done
  return 1
}
# Waits up to 5 s for no visible window whose name matches.
gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Whether a window whose name matches is still there half a second on.
still_open() { sleep 0.5; xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
