# cmake -DREADME=README.md -DREADME_TXT=README.txt -P readme_in_step.cmake:
# fails unless the Windows read-me names the same options of mirvel-check
# as the README's table of them, and its usage lines the same forms.
#
# README.md: the rows "| `--all` |", "| `-j N`, `--jobs N` |", and the usage
# lines "mirvel-check [OPTION]... ...". README.txt: the option lines, two
# blanks then the option ("  -j N, --jobs N     ..."), and the usage lines
# "  mirvel-check.exe [ПАРАМЕТР]... ...".
cmake_policy(SET CMP0057 NEW)  # IN_LIST

# The lines of a file, without their line ends.
function(read_lines file out)
  file(READ ${file} text)
  string(REPLACE "\r" "" text "${text}")
  # Brackets and semicolons would split or join list items.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The options a file names and its usage lines' forms: an option line is
# one that option_line matches, its first group the option's spellings
# ("-j N, --jobs N", backticks dropped), a usage line one that usage_line
# matches.
function(scan file option_line usage_line out_options out_usage)
  read_lines(${file} lines)
  set(options "")
  set(usage "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${option_line}")
      string(REPLACE "`" "" spellings "${CMAKE_MATCH_1}")
      string(STRIP "${spellings}" spellings)
      string(REPLACE ", " ";" spellings "${spellings}")
      foreach(spelling IN LISTS spellings)
        if(spelling MATCHES "^-")
          string(REGEX REPLACE " .*" "" option "${spelling}")
          list(APPEND options ${option})
        endif()
      endforeach()
    elseif(line MATCHES "${usage_line}")
      # The long options it names, in order.
      string(REGEX MATCHALL "--[a-z][-a-z]*" named "${line}")
      string(JOIN " " joined ${named})
      list(APPEND usage "(${joined})")
    endif()
  endforeach()
  set(${out_options} "${options}" PARENT_SCOPE)
  set(${out_usage} "${usage}" PARENT_SCOPE)
endfunction()

scan(${README} "^\\| (`-[^|]*)\\|" "^mirvel-check <OPTION>\\.\\.\\." md_options md_usage)
scan(${README_TXT} "^  (-[^ ]*( [^ -][^ ]*)?(, [^ ]+( [^ -][^ ]*)?)*)(  |$)"
     "^  mirvel-check\\.exe <ПАРАМЕТР>\\.\\.\\." txt_options txt_usage)

if(NOT md_options OR NOT md_usage)
  message(FATAL_ERROR "${README}: no table of options or no usage lines found")
endif()
set(problems "")
foreach(option IN LISTS md_options)
  if(NOT option IN_LIST txt_options)
    string(APPEND problems "\n  ${option}: in ${README}, not in ${README_TXT}")
  endif()
endforeach()
foreach(option IN LISTS txt_options)
  if(NOT option IN_LIST md_options)
    string(APPEND problems "\n  ${option}: in ${README_TXT}, not in ${README}")
  endif()
endforeach()
if(NOT md_usage STREQUAL txt_usage)
  string(APPEND problems "\n  usage: ${README} has ${md_usage}, ${README_TXT} ${txt_usage}")
endif()
if(problems)
  message(FATAL_ERROR "the read-mes are not in step:${problems}")
endif()
