# SPDX-License-Identifier: MIT
# Third-party libraries. The Windows cross-build finds the MinGW builds made by
# scripts/build-mingw-deps.sh under QUILLBOX_MINGW_DEPS; the header-only JSON library
# comes from the build machine either way.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(quillbox_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # Only the library's own folder: the build machine's /usr/include must not reach the cross compiler.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/third_party/include)
  file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${PROJECT_BINARY_DIR}/third_party/include/nlohmann SYMBOLIC)
  target_include_directories(quillbox_json SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/third_party/include)
else()
  target_include_directories(quillbox_json SYSTEM INTERFACE ${NLOHMANN_JSON_INCLUDE_DIR})
endif()

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  find_package(Threads REQUIRED)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  find_package(CURL REQUIRED)
  add_library(quillbox_sodium ALIAS PkgConfig::SODIUM)
  add_library(quillbox_libzip ALIAS PkgConfig::LIBZIP)
else()
  # Static MinGW builds of libsodium and libzip from scripts/build-mingw-deps.sh.
  set(QUILLBOX_MINGW_DEPS "${PROJECT_SOURCE_DIR}/build/mingw-deps/prefix" CACHE PATH
      "Prefix holding the MinGW builds of libsodium and libzip")
  foreach(_lib libsodium.a libzip.a)
    if(NOT EXISTS "${QUILLBOX_MINGW_DEPS}/lib/${_lib}")
      message(FATAL_ERROR "${QUILLBOX_MINGW_DEPS}/lib/${_lib} is missing: run scripts/build-mingw-deps.sh first")
    endif()
  endforeach()
  find_library(QUILLBOX_MINGW_ZLIB NAMES libz.a REQUIRED)
  add_library(quillbox_sodium INTERFACE)
  target_include_directories(quillbox_sodium SYSTEM INTERFACE "${QUILLBOX_MINGW_DEPS}/include")
  target_compile_definitions(quillbox_sodium INTERFACE SODIUM_STATIC)
  target_link_libraries(quillbox_sodium INTERFACE "${QUILLBOX_MINGW_DEPS}/lib/libsodium.a" advapi32)
  add_library(quillbox_libzip INTERFACE)
  target_include_directories(quillbox_libzip SYSTEM INTERFACE "${QUILLBOX_MINGW_DEPS}/include")
  target_compile_definitions(quillbox_libzip INTERFACE ZIP_STATIC)
  target_link_libraries(quillbox_libzip INTERFACE "${QUILLBOX_MINGW_DEPS}/lib/libzip.a" ${QUILLBOX_MINGW_ZLIB} advapi32 bcrypt)
endif()
