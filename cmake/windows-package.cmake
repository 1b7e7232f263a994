# The Windows zip: `cpack -G ZIP` in the Windows build makes
# Mirvel-<version>-win64.zip with the programs and a short read-me.
# The installer (cmake/windows-installer.cmake) holds the same files.
set(MIRVEL_WINDOWS_PROGRAMS mirvel-check)
if(TARGET mirvel)
  list(APPEND MIRVEL_WINDOWS_PROGRAMS mirvel)
  set(MIRVEL_ZIP_WINDOW_LINE "  mirvel.exe        окно программы.\n")
endif()
install(TARGETS ${MIRVEL_WINDOWS_PROGRAMS} RUNTIME DESTINATION .)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-windows.txt ${CMAKE_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
set(MIRVEL_WINDOWS_FILES ${CMAKE_BINARY_DIR}/README.txt)
install(FILES ${MIRVEL_WINDOWS_FILES} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Mirvel)
set(CPACK_PACKAGE_FILE_NAME Mirvel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
