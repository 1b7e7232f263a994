# What each folder may include; run as cmake -DSOURCE=TREE -P include_rules.cmake.
# - compare/ includes nothing of this tree outside compare/, and no toolkit;
#   compare/system/, the seam to the system, includes nothing of compare/
#   outside compare/system/;
# - in compare/, the system's headers (any <NAME.h>) only in a backend
#   (compare/system/NAME_posix.cpp or NAME_win.cpp, compare/sums/sha256_NAME.cpp),
#   and <windows.h> only in a Windows one (compare/system/NAME_win.cpp,
#   compare/sums/sha256_win.cpp);
# - cli/, ui/common/ and the top of startup/ include no toolkit: no Qt, no
#   toolkit folder, and <windows.h> only in a system backend (NAME_win.cpp);
# - the Qt folders include nothing of the Win32 ones, and the other way round.
# Each file that breaks a rule is named with the line; any ends the run with
# an error.
cmake_minimum_required(VERSION 3.25)

set(qt_folders "ui/qt/|startup/qt/")
set(win32_folders "ui/win32/|startup/win32/")
set(qt_header "^<Q[A-Za-z]*(/|>)")
set(win32_header "^<(windows|winuser|wingdi|commctrl|shellapi|shlobj)\\.h>")
set(system_header "^<[^>]*\\.h>$")
set(engine_backend "^compare/(system/[^/]+_(posix|win)|sums/sha256_[^/]+)\\.cpp$")
set(engine_win_backend "^compare/(system/[^/]+|sums/sha256)_win\\.cpp$")

set(broken "")
file(GLOB_RECURSE files RELATIVE ${SOURCE}
  ${SOURCE}/compare/* ${SOURCE}/cli/* ${SOURCE}/startup/* ${SOURCE}/ui/*)
list(FILTER files INCLUDE REGEX "\\.(h|cpp|rc)$")
foreach(file IN LISTS files)
  file(STRINGS ${SOURCE}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(name ${file} NAME)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "(\"[^\"]*\"|<[^>]*>)" included "${line}")
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" path "${included}")
    set(why "")
    if(file MATCHES "^compare/")
      if(included MATCHES "^\"" AND NOT path MATCHES "^compare/")
        set(why "the engine includes only compare/")
      elseif(included MATCHES "${qt_header}")
        set(why "the engine includes no toolkit")
      elseif(file MATCHES "^compare/system/" AND included MATCHES "^\""
             AND NOT path MATCHES "^compare/system/")
        set(why "the system seam includes only compare/system/")
      elseif(included MATCHES "${win32_header}" AND NOT file MATCHES "${engine_win_backend}")
        set(why "the engine includes <windows.h> outside a Windows backend")
      elseif(included MATCHES "${system_header}" AND NOT file MATCHES "${engine_backend}")
        set(why "the engine includes a system header outside a backend")
      endif()
    elseif(file MATCHES "^(cli/|ui/common/|startup/[^/]+$)")
      if(path MATCHES "^(${qt_folders}|${win32_folders})" OR included MATCHES "${qt_header}")
        set(why "toolkit-free code includes a toolkit")
      elseif(included MATCHES "${win32_header}" AND NOT name MATCHES "_win\\.cpp$")
        set(why "toolkit-free code includes <windows.h> outside a _win.cpp backend")
      endif()
    elseif(file MATCHES "^(${qt_folders})")
      if(path MATCHES "^(${win32_folders})" OR included MATCHES "${win32_header}")
        set(why "a Qt folder includes Win32")
      endif()
    elseif(file MATCHES "^(${win32_folders})")
      if(path MATCHES "^(${qt_folders})" OR included MATCHES "${qt_header}")
        set(why "a Win32 folder includes Qt")
      endif()
    endif()
    if(why)
      list(APPEND broken "${file}: #include ${included}: ${why}")
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n" text)
  message(FATAL_ERROR "${text}")
endif()
