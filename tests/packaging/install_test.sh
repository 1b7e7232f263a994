#!/usr/bin/env bash
# cmake --install into an empty prefix: every file lands, the desktop entry
# validates, the manual pages render without warnings, the SVG draws the
# same pixels as the PNGs, and the bash completion offers what it should.
#
#   install_test.sh BUILD_DIR MIRVEL_CHECK
set -euo pipefail
build=$1
check=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
sizes="16 22 24 32 48 64 128 256"
{
  echo bin/mirvel
  echo bin/mirvel-check
  echo share/applications/mirvel.desktop
  echo share/bash-completion/completions/mirvel-check
  echo share/doc/mirvel/README.md
  echo share/doc/mirvel/changelog.gz
  echo share/doc/mirvel/copyright
  for s in $sizes; do echo "share/icons/hicolor/${s}x$s/apps/mirvel.png"; done
  echo share/icons/hicolor/scalable/apps/mirvel.svg
  echo share/man/man1/mirvel-check.1.gz
  echo share/man/man1/mirvel.1.gz
} | LC_ALL=C sort >"$work/expected"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
if diff -u "$work/expected" "$work/installed"; then pass "every file installed, nothing else"; else fail "installed files"; fi
for p in mirvel mirvel-check; do
  [[ -x $prefix/bin/$p ]] || fail "bin/$p not executable"
done

if desktop-file-validate "$prefix/share/applications/mirvel.desktop"; then
  pass "desktop entry valid"
else
  fail "desktop entry"
fi
grep -qx 'Name=Мирвель' "$prefix/share/applications/mirvel.desktop" || fail "desktop entry's name"

for page in mirvel mirvel-check; do
  file=$prefix/share/man/man1/$page.1.gz
  if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" >"$work/$page.txt" 2>"$work/$page.err"; then
    fail "man -l $page"
  elif [[ -s $work/$page.err ]]; then
    fail "man -l $page warns: $(cat "$work/$page.err")"
  elif ! grep -q '^ИМЯ' "$work/$page.txt" || ! grep -q "^ *$page - " "$work/$page.txt"; then
    fail "man -l $page: no name section"
  else
    pass "man -l $page renders"
  fi
done
# Every option mirvel-check's help names is named in its manual page.
for option in $(LC_ALL=C.UTF-8 "$check" --help | sed -n 's/^ \{1,\}\(-[^ ].*\)/\1/p' |
  sed 's/  .*//' | grep -oE '(^|[ ,])--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,'); do
  grep -qE -e "(^|[ ,])$option([ ,=]|$)" "$work/mirvel-check.txt" || fail "the manual page lacks $option"
done

# The scalable icon draws the PNGs' pixels.
icons=$prefix/share/icons/hicolor
for s in 32 256; do
  rsvg-convert -w "$s" -h "$s" "$icons/scalable/apps/mirvel.svg" -o "$work/svg$s.png"
  differ=$(compare -metric AE "$icons/${s}x$s/apps/mirvel.png" "$work/svg$s.png" null: 2>&1 || true)
  if [[ $differ == 0 ]]; then pass "SVG at $s px is the PNG"; else fail "SVG at $s px differs in $differ pixels"; fi
done

# Completion: options from the program's help, files after --list,
# directories for the two operands.
mkdir -p "$work/tree/dir.d"
: >"$work/tree/file.f"
complete_words() {  # words...: the completions of the last one
  (
    cd "$work/tree"
    source "$prefix/share/bash-completion/completions/mirvel-check"
    COMP_WORDS=("$check" "$@")
    COMP_CWORD=$#
    _mirvel_check
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' '
  )
}
while IFS='|' read -r words expected; do
  read -ra args <<<"$words"
  [[ $words == *' ' || -z $words ]] && args+=("")
  got=$(complete_words "${args[@]}")
  if [[ $got == "$expected" ]]; then pass "completion of '$words'"; else fail "completion of '$words': '$got', not '$expected'"; fi
done <<'CASES'
--l|--list
--ve|--verbose --version
--files-from |dir.d file.f
--fi|--files-from
--nu|--null
-z|-z
--list |dir.d file.f
--list=f|--list=file.f
--ex|--exclude --exclude-from --extras
--exclude |
--exclude-from |dir.d file.f
--write-sums=f|--write-sums=file.f
--check-sums |dir.d file.f
--check-s|--check-sums
|dir.d
d|dir.d
f|
dir.d -- |dir.d
-- --l|
CASES

[[ $failures -eq 0 ]] || exit 1
