# SPDX-License-Identifier: MIT
# cmake -DNODE=<node> -DSCRIPTS=<a.js;b.js> -P check_scripts.cmake: every page script must parse.
set(failed "")
foreach(script IN LISTS SCRIPTS)
  execute_process(COMMAND ${NODE} --check ${script} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "${script} does not parse:\n${err}")
    list(APPEND failed ${script})
  endif()
endforeach()
list(LENGTH SCRIPTS total)
list(LENGTH failed bad)
math(EXPR good "${total} - ${bad}")
message(STATUS "${good} passed, ${bad} failed")
