# SPDX-License-Identifier: MIT
# quillbox_nsis_installer(<name> PROGRAM <executable target> VERSION <semver> OUTPUT <file> [ALL])
# Builds the per-user installer of packaging/windows/quillbox.nsi around the program with
# Debian's makensis. Its version block carries VERSION.
find_program(QUILLBOX_MAKENSIS makensis)
if(NOT QUILLBOX_MAKENSIS)
  message(WARNING "makensis (Debian package nsis) is missing: no Windows installer is built")
endif()

function(quillbox_nsis_installer name)
  cmake_parse_arguments(P "ALL" "PROGRAM;VERSION;OUTPUT" "" ${ARGN})
  if(NOT QUILLBOX_MAKENSIS)
    return()
  endif()
  if(NOT P_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "${name}: the version ${P_VERSION} does not start with major.minor.patch")
  endif()
  set(quad "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")
  set(script ${PROJECT_SOURCE_DIR}/packaging/windows/quillbox.nsi)
  set(icon ${PROJECT_SOURCE_DIR}/src/win32/resources/quillbox.ico)
  add_custom_command(OUTPUT ${P_OUTPUT}
    COMMAND ${QUILLBOX_MAKENSIS} -V2 -WX -DVERSION=${P_VERSION} -DVERSION_QUAD=${quad}
            -DPROGRAM=$<TARGET_FILE:${P_PROGRAM}> -DICON=${icon} -DOUTFILE=${P_OUTPUT} ${script}
    DEPENDS ${P_PROGRAM} ${script} ${icon}
    COMMENT "Building the installer ${P_OUTPUT}"
    VERBATIM)
  if(P_ALL)
    add_custom_target(${name} ALL DEPENDS ${P_OUTPUT})
  else()
    add_custom_target(${name} DEPENDS ${P_OUTPUT})
  endif()
endfunction()
