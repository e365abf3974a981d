# SPDX-License-Identifier: MIT
# The Win32 back end of quillbox_host (included from src/host/CMakeLists.txt on Windows).
target_sources(quillbox_host PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dpi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_hook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_drop_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_view_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_system.cpp
)
target_link_libraries(quillbox_host PUBLIC user32 gdi32 dwmapi shell32 advapi32)
target_link_libraries(quillbox_host PUBLIC ole32 uuid comctl32)  # file drops: OLE drag and drop, subclassing
include(${CMAKE_CURRENT_LIST_DIR}/webview2/sources.cmake)  # our own runtime binding and loader
# Installed in every page by the application's web-view wiring.
quillbox_embed_text(quillbox_host host_drag_region_js ${PROJECT_SOURCE_DIR}/src/host/scripts/drag_region.js)
