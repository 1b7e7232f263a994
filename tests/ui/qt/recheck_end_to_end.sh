#!/usr/bin/env bash
# «Проверить снова» in the real mirvel under Xvfb with openbox, driven by
# xdotool: three findings around equal files; «Все различия»; two of them
# repaired and a file that was no row damaged since; Alt+П leaving one row,
# the damaged file never among them; then a re-check while «Различия»'s
# check runs through a long pair: the repaired row goes and the check goes
# on to add what it finds after it.
#
#   recheck_end_to_end.sh MIRVEL LAYOUT_PROBE [SHOT_DIR]
#
# With SHOT_DIR (or MIRVEL_SHOTS) set, screenshots go there.
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
e2e_begin "$@"
x_session_start "$work" || fail "no display"

mkdir -p "$work/app" "$work/control/s" "$work/copy/s"
cp "$program" "$work/app/mirvel"
# In list order: s/f, 0, a (differs), b (missing in the copy), c, d
# (differs), e.
for f in 0 c e s/f; do printf 'same %s\n' "$f" | tee "$work/control/$f" >"$work/copy/$f"; done
printf one >"$work/control/a"
printf two >"$work/copy/a"
printf 'only here' >"$work/control/b"
printf four >"$work/control/d"
printf five >"$work/copy/d"

alt() { keys "$findings" "alt+$1"; }
clipboard_is() { [[ $(xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }
copied() { alt Cyrillic_ka && sleep 0.2 && clipboard_is "$1"; }
# Whether «Все различия» shows: its place is not all the frame's grey.
button_shown() { ! layout_blank "$main" main cmdAll; }

"$work/app/mirvel" >"$work/mirvel.log" 2>&1 &
first=$!
x_session_pids+=($first)
main=$(window '^Мирвель$') || fail "the main window did not open"
frame "$main" >/dev/null || fail "the window manager did not frame the window"
layout us
layout_type "$main" txtOut "$work/copy"
layout_type "$main" txtInp "$work/control"
layout ru
layout_click "$main" main cmdStart
wait_until 10 button_shown || fail "no «Все различия» after a difference"
keys "$main" alt+Cyrillic_ve
findings=$(window '^Различия') || fail "Alt+В did not open «Различия»"
wait_until 10 copied $'differs\ta\nmissing\tb\ndiffers\td' ||
  fail "«Все различия» gave: $(xclip -o -selection clipboard 2>&1)"
pass "«Все различия»: three findings around equal files"

# a and b repaired; c, equal at the check, damaged since; the boxes hold
# other folders now.
printf one >"$work/copy/a"
printf 'only here' >"$work/copy/b"
printf 'damaged since' >"$work/copy/c"
layout us
layout_type "$main" txtOut "$work/elsewhere"
layout ru
alt Cyrillic_pe
wait_until 10 copied $'differs\td' || fail "after the re-check: $(xclip -o -selection clipboard 2>&1)"
sleep 0.5
shot "$findings" findings_recheck
pass "«Проверить снова»: the repaired rows went, one left, the file damaged since not read"
keys "$findings" Escape
gone '^Различия' || fail "Esc did not close «Различия»"

# During a long check: b a long pair after the first finding, a damaged
# again. Pressed during b, the re-check waits for b's end, a's row goes,
# and the check goes on to d.
printf two >"$work/copy/a"
truncate -s 3G "$work/control/b" "$work/copy/b"
printf 'same c\n' >"$work/copy/c"
layout us
layout_type "$main" txtOut "$work/copy"
layout ru
layout_click "$main" main cmdStart
wait_until 10 button_shown || fail "no «Все различия» before the long check"
keys "$main" alt+Cyrillic_ve
findings=$(window '^Различия') || fail "«Различия» did not open for the long check"
printf one >"$work/copy/a"
alt Cyrillic_pe
wait_until 60 copied $'differs\td' || fail "after the re-check during the check: $(xclip -o -selection clipboard 2>&1)"
pass "«Проверить снова» during the check: a's row went, and the check went on to add d"
keys "$findings" Escape
gone '^Различия' || fail "Esc did not close «Различия»"
layout_click "$main" main cmdExit
ended "$first" 5 || fail "«Выход» did not end the program"
