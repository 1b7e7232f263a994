# The Windows zip: `cpack -G ZIP` in the Windows build makes
# Mirvel-<version>-win64.zip with the programs and a short read-me.
install(TARGETS mirvel-check RUNTIME DESTINATION .)
if(TARGET mirvel)
  install(TARGETS mirvel RUNTIME DESTINATION .)
  set(MIRVEL_ZIP_WINDOW_LINE "  mirvel.exe        окно программы.\n")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt ${CMAKE_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Mirvel)
set(CPACK_PACKAGE_FILE_NAME Mirvel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
