# SPDX-License-Identifier: MIT
# Lays the built client out as the npm package `quillbox-client` beside a strict page that uses
# it (client/tests/consumer) and type-checks the page with the pinned compiler.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/node_modules/quillbox-client)
file(COPY ${SOURCE}/package.json ${BUILT}/dist DESTINATION ${WORK}/node_modules/quillbox-client)
file(COPY ${SOURCE}/tests/consumer/page.ts ${SOURCE}/tests/consumer/tsconfig.json DESTINATION ${WORK})
execute_process(COMMAND ${TSC} -p ${WORK}/tsconfig.json RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the strict page does not compile against the built client")
endif()
