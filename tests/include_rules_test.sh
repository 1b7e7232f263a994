#!/bin/bash
# The include rules catch each kind of break in a small tree, and let what
# is allowed pass. Arguments: CMAKE INCLUDE_RULES_SCRIPT.
set -u
cmake=$1 rules=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
put() { mkdir -p "$tree/$(dirname "$1")"; printf '#include %s\n' "$2" >"$tree/$1"; }

# Allowed.
put compare/run.cpp '"compare/system/native_fs.h"'
put compare/sums/manifest.h '"compare/file_compare.h"'
put compare/system/native_fs_win.cpp '<windows.h>'
put compare/system/native_fs_posix.cpp '<dirent.h>'
put compare/system/mount_info.cpp '"compare/system/paths.h"'
put compare/sums/sha256_win.cpp '<windows.h>'
put compare/sums/sha256_openssl.cpp '<openssl/evp.h>'
put startup/app_folder_win.cpp '<windows.h>'
put startup/app_folder.cpp '"compare/run.h"'
put ui/common/layout.cpp '"startup/app_folder.h"'
put ui/qt/frm_main.cpp '<QWidget>'
put ui/win32/frm_main_win.cpp '"startup/win32/win_platform.h"'
"$cmake" -DSOURCE="$tree" -P "$rules" || { echo "an allowed tree was refused"; exit 1; }

# Each break, one file each.
breaks=(
  'compare/tree_listing.cpp "startup/app_folder.h"'
  'compare/extras.cpp <QTimer>'
  'compare/system/paths.h "compare/run.h"'
  'compare/system/utf8.h "compare/sums/sha256.h"'
  'compare/system/windows_text.cpp <windows.h>'
  'compare/system/native_fs_posix.cpp <windows.h>'
  'compare/sums/sha256.h <windows.h>'
  'compare/list_file.cpp <unistd.h>'
  'compare/sums/manifest.cpp <openssl/evp.h>'
  'ui/common/look.h <QColor>'
  'ui/common/layout.h "ui/qt/frm_main.h"'
  'ui/common/picker.cpp <windows.h>'
  'startup/list_place.cpp "startup/win32/win_platform.h"'
  'startup/app_folder.h <windows.h>'
  'cli/check_host.cpp "ui/qt/frm_main.h"'
  'ui/qt/frm_dir.cpp "ui/win32/frm_dir_win.h"'
  'startup/qt/platform.cpp <windows.h>'
  'ui/win32/frm_about_win.cpp "startup/qt/look.h"'
  'startup/win32/win_icon.cpp <QtGui/QIcon>'
)
for entry in "${breaks[@]}"; do put ${entry% *} "${entry#* }"; done
out=$("$cmake" -DSOURCE="$tree" -P "$rules" 2>&1) && { echo "a broken tree passed"; exit 1; }
status=0
for entry in "${breaks[@]}"; do
  grep -q "^ *${entry% *}: " <<<"$out" || { echo "not caught: $entry"; status=1; }
done
for allowed in compare/run.cpp compare/sums/manifest.h compare/system/native_fs_win.cpp \
               compare/system/mount_info.cpp compare/sums/sha256_win.cpp \
               compare/sums/sha256_openssl.cpp startup/app_folder_win.cpp \
               startup/app_folder.cpp ui/common/layout.cpp ui/qt/frm_main.cpp \
               ui/win32/frm_main_win.cpp; do
  grep -q "^ *$allowed: " <<<"$out" && { echo "refused though allowed: $allowed"; status=1; }
done
exit $status
