# SPDX-License-Identifier: MIT
# The Win32 back end of quillbox_host (included from src/host/CMakeLists.txt on Windows).
target_sources(quillbox_host PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dpi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_system.cpp
)
target_link_libraries(quillbox_host PUBLIC user32 gdi32 dwmapi shell32 advapi32)
include(${CMAKE_CURRENT_LIST_DIR}/webview2/sources.cmake)  # our own runtime binding and loader
