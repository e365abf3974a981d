# SPDX-License-Identifier: MIT
# Icon, version block and manifest of quillbox.exe (included from src/app/CMakeLists.txt on Windows).
target_sources(quillbox PRIVATE ${CMAKE_CURRENT_LIST_DIR}/quillbox.rc)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/quillbox.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/quillbox.ico;${CMAKE_CURRENT_LIST_DIR}/quillbox.manifest")
