#!/usr/bin/env bash
# cmake/wine-run takes its prefix relative to the current folder too, as the
# README writes it (wine itself takes only an absolute one).
#   wine_run_test.sh WINE_RUN PREFIX MIRVEL_CHECK_EXE
set -euo pipefail
wine_run=$1 prefix=$2 check_exe=$3
cd "$(dirname "$prefix")"
status=0
out=$("$wine_run" "$(basename "$prefix")" "$check_exe" --version 2>&1) || status=$?
[[ $status -eq 0 && $(tr -d '\r' <<<"$out") == "mirvel-check "* ]] ||
  { echo "FAIL: a relative prefix: exit $status: $out" >&2; exit 1; }
echo "ok: a relative prefix"
