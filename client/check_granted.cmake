# SPDX-License-Identifier: MIT
# Fails when the host's grant no longer prints the client's checked-in list of commands.
execute_process(COMMAND ${GENERATOR} OUTPUT_FILE ${ACTUAL} RESULT_VARIABLE status ERROR_VARIABLE failure)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the grant and the client's argument table disagree: ${failure}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "client/src/granted.ts is out of date with the host's grant; regenerate it with\n"
                      "  ${GENERATOR} > client/src/granted.ts\nand update client/src/command_map.ts")
endif()
