# SPDX-License-Identifier: MIT
# Third-party libraries. The Windows cross-build finds the MinGW builds made by
# scripts/build-mingw-deps.sh under QUILLBOX_MINGW_DEPS; the header-only JSON library
# comes from the build machine either way.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(quillbox_json INTERFACE)
target_include_directories(quillbox_json SYSTEM INTERFACE ${NLOHMANN_JSON_INCLUDE_DIR})

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  find_package(Threads REQUIRED)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  find_package(CURL REQUIRED)
endif()
