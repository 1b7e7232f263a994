#!/usr/bin/env bash
# A manifest written by mirvel-check.exe under wine is checked by the Linux
# mirvel-check and by sha256sum, and one written on Linux by mirvel-check.exe;
# both hold the same bytes.
#   manifest_across.sh WINE_RUN PREFIX MIRVEL_CHECK_EXE LINUX_MIRVEL_CHECK
set -euo pipefail
wine_run=$1 prefix=$2 check_exe=$3 check=$4
if [[ ! -x $check ]]; then
  echo "no Linux mirvel-check at $check: build it first (scripts/test does)"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
windows() { "$wine_run" "$prefix" "$check_exe" "$@"; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
tree=$dir/Дерево
mkdir -p "$tree/Отчёт/2024" "$tree/b c" "$tree/empty"
printf 'данные' >"$tree/Отчёт/2024/год.txt"
printf 'a' >"$tree/a.txt"
printf 'B' >"$tree/B.txt"
printf '' >"$tree/b c/zero"
head -c 3000000 /dev/zero | tr '\0' 'x' >"$tree/big"

windows --write-sums "Z:$dir/win.sums" "Z:$tree" >"$dir/out" || fail "mirvel-check.exe --write-sums: $?"
[[ $(tr -d '\r' <"$dir/out") == "Записано контрольных сумм: 5" ]] || fail "last word: $(cat "$dir/out")"
"$check" --write-sums "$dir/linux.sums" "$tree" >/dev/null || fail "mirvel-check --write-sums"
cmp "$dir/win.sums" "$dir/linux.sums" || fail "the two manifests differ"
grep -q $'\r' "$dir/win.sums" && fail "CR in the manifest"
grep -q '  Отчёт/2024/год.txt$' "$dir/win.sums" || fail "names with / in UTF-8"
(cd "$tree" && sha256sum --strict --quiet -c "$dir/win.sums") || fail "sha256sum -c"

"$check" --check-sums "$dir/win.sums" "$tree" >/dev/null || fail "Linux check of the Windows manifest"
windows --check-sums "Z:$dir/linux.sums" "Z:$tree" >/dev/null || fail "Windows check of the Linux manifest"

# Each side finds a damaged copy by the other's manifest.
printf 'другие' >"$tree/Отчёт/2024/год.txt"
set +e
"$check" --all --check-sums "$dir/win.sums" "$tree" >"$dir/linux.out"
linux=$?
windows --all --check-sums "Z:$dir/linux.sums" "Z:$tree" >"$dir/win.out"
win=$?
set -e
[[ $linux == 1 && $(cat "$dir/linux.out") == $'differs\tОтчёт/2024/год.txt' ]] ||
  fail "Linux on a damaged copy: $linux $(cat "$dir/linux.out")"
[[ $win == 1 && $(tr -d '\r' <"$dir/win.out") == $'differs\tОтчёт\\2024\\год.txt' ]] ||
  fail "Windows on a damaged copy: $win $(cat "$dir/win.out")"
echo "PASS"
