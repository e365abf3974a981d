# SPDX-License-Identifier: MIT
# One precompiled header for the program's own sources (the JSON library and the standard headers
# most units include), parsed once per build instead of once per unit. Applied to every target
# under a folder after it is read, so targets need not opt in.

# GCC refuses a precompiled header built with other predefined macros: the GTK and WebKit targets
# define _REENTRANT (-pthread), so every target does. A header that still does not fit is only
# warned about and read as text.
set(QUILLBOX_PCH_COMPILE_OPTIONS -Wno-error=invalid-pch)
if(NOT WIN32)
  list(PREPEND QUILLBOX_PCH_COMPILE_OPTIONS -pthread)
endif()

add_library(quillbox_src_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(quillbox_src_pch PRIVATE quillbox_json quillbox_options quillbox_warnings)
target_compile_options(quillbox_src_pch PRIVATE ${QUILLBOX_PCH_COMPILE_OPTIONS})
target_precompile_headers(quillbox_src_pch PRIVATE
  <nlohmann/json.hpp>
  <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <utility> <variant> <vector>)

function(quillbox_precompile_headers_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:quillbox_json,INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_options(${target} PRIVATE ${QUILLBOX_PCH_COMPILE_OPTIONS})
      target_precompile_headers(${target} REUSE_FROM quillbox_src_pch)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    quillbox_precompile_headers_in(${subdir})
  endforeach()
endfunction()
