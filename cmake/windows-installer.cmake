# The installer, Mirvel-<version>-win64-setup.exe beside the zip: the zip's
# files, stripped, in a 64-bit NSIS installer made by makensis (Debian's
# nsis). Without makensis the build leaves it out and says so.
find_program(MIRVEL_MAKENSIS makensis)
if(NOT MIRVEL_MAKENSIS)
  message(STATUS "makensis not found: no installer (Debian's nsis package makes it)")
  return()
endif()

set(stage ${CMAKE_BINARY_DIR}/installer)
set(MIRVEL_SETUP ${CMAKE_BINARY_DIR}/Mirvel-${PROJECT_VERSION}-win64-setup.exe)
set(stage_commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${stage})
set(MIRVEL_SETUP_FILES)
set(MIRVEL_UNINSTALL_FILES)
foreach(program IN LISTS MIRVEL_WINDOWS_PROGRAMS)
  list(APPEND stage_commands
       COMMAND ${CMAKE_STRIP} -o ${stage}/${program}.exe $<TARGET_FILE:${program}>)
  string(APPEND MIRVEL_SETUP_FILES "  File \"${stage}/${program}.exe\"\n")
  string(APPEND MIRVEL_UNINSTALL_FILES "  Delete \"$INSTDIR\\${program}.exe\"\n")
endforeach()
foreach(file IN LISTS MIRVEL_WINDOWS_FILES)
  get_filename_component(name ${file} NAME)
  list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy ${file} ${stage}/${name})
  string(APPEND MIRVEL_SETUP_FILES "  File \"${stage}/${name}\"\n")
  string(APPEND MIRVEL_UNINSTALL_FILES "  Delete \"$INSTDIR\\${name}\"\n")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/installer.nsi.in ${CMAKE_BINARY_DIR}/installer.nsi @ONLY)

set(makensis_warnings)
if(MIRVEL_WARNINGS_FATAL)
  set(makensis_warnings -WX)
endif()
add_custom_command(OUTPUT ${MIRVEL_SETUP}
  ${stage_commands}
  COMMAND ${MIRVEL_MAKENSIS} -V2 ${makensis_warnings} ${CMAKE_BINARY_DIR}/installer.nsi
  DEPENDS ${MIRVEL_WINDOWS_PROGRAMS} ${MIRVEL_WINDOWS_FILES} ${MIRVEL_ICO}
          ${CMAKE_BINARY_DIR}/installer.nsi
  COMMENT "Making the installer ${MIRVEL_SETUP}")
add_custom_target(installer ALL DEPENDS ${MIRVEL_SETUP})
