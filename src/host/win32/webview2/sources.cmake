# SPDX-License-Identifier: MIT
# Our own binding of the web-view runtime: COM declarations, helpers and the runtime loader
# (included from ../sources.cmake).
target_sources(quillbox_host PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/browser_arguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_pump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_missing_content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_missing_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_presence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_search_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_resource_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview2_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview2_loader.cpp
)
target_link_libraries(quillbox_host PUBLIC ole32 shell32 shlwapi advapi32 version)
