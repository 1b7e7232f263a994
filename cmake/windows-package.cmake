# The Windows zip: `cpack -G ZIP` in the Windows build makes
# Mirvel-<version>-win64.zip with the programs and a short read-me.
# The installer (cmake/windows-installer.cmake) holds the same files.
set(MIRVEL_WINDOWS_PROGRAMS mirvel-check)
if(TARGET mirvel)
  list(APPEND MIRVEL_WINDOWS_PROGRAMS mirvel)
  set(MIRVEL_ZIP_WINDOW_LINE "  mirvel.exe        окно программы.\n")
endif()
install(TARGETS ${MIRVEL_WINDOWS_PROGRAMS} RUNTIME DESTINATION .)
# Every line ends in CR LF, those a value brings too: configure_file's
# NEWLINE_STYLE converts the template's lines only.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt ${CMAKE_BINARY_DIR}/README-lf.txt
               @ONLY NEWLINE_STYLE UNIX)
file(READ ${CMAKE_BINARY_DIR}/README-lf.txt MIRVEL_ZIP_README)
string(REPLACE "\n" "\r\n" MIRVEL_ZIP_README "${MIRVEL_ZIP_README}")
file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${MIRVEL_ZIP_README}")
set(MIRVEL_WINDOWS_FILES ${CMAKE_BINARY_DIR}/README.txt)
install(FILES ${MIRVEL_WINDOWS_FILES} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Mirvel)
set(CPACK_PACKAGE_FILE_NAME Mirvel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
