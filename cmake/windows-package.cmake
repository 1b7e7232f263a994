# The Windows zip: `cpack -G ZIP` in the Windows build makes
# Mirvel-<version>-win64.zip with the programs and a short read-me.
install(TARGETS mirvel-check RUNTIME DESTINATION .)
if(TARGET mirvel)
  install(TARGETS mirvel RUNTIME DESTINATION .)
  set(MIRVEL_ZIP_WINDOW_LINE "  mirvel.exe        окно программы.\n")
endif()
# Every line ends in CR LF, those a value brings too: configure_file's
# NEWLINE_STYLE converts the template's lines only.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt ${CMAKE_BINARY_DIR}/README-lf.txt
               @ONLY NEWLINE_STYLE UNIX)
file(READ ${CMAKE_BINARY_DIR}/README-lf.txt MIRVEL_ZIP_README)
string(REPLACE "\n" "\r\n" MIRVEL_ZIP_README "${MIRVEL_ZIP_README}")
file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${MIRVEL_ZIP_README}")
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Mirvel)
set(CPACK_PACKAGE_FILE_NAME Mirvel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
