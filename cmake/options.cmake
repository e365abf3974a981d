# SPDX-License-Identifier: MIT
# Warnings and sanitizers as INTERFACE targets, so every project target opts in by linking them.

# GNU gold links the large debug test programs about three times faster than the default linker.
if(NOT CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold QUILLBOX_HAVE_GOLD)
  if(QUILLBOX_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

add_library(quillbox_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(quillbox_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
  if(QUILLBOX_WARNINGS_AS_ERRORS)
    target_compile_options(quillbox_warnings INTERFACE -Werror)
  endif()
endif()

add_library(quillbox_options INTERFACE)
target_include_directories(quillbox_options INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
if(QUILLBOX_SANITIZE)
  target_compile_options(quillbox_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quillbox_options INTERFACE -fsanitize=address,undefined)
endif()
if(QUILLBOX_TSAN)
  target_compile_options(quillbox_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(quillbox_options INTERFACE -fsanitize=thread)
endif()
if(WIN32)
  target_compile_definitions(quillbox_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
endif()

# Release builds: no path of this machine in the program (assertion texts, source locations), so
# a build in any folder gives the same bytes; the build folder is mapped after the source folder
# that may hold it, and the later match wins.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()

# Hardening in every build, so tests run the program as it ships. Checked buffer functions need
# the optimiser (glibc warns otherwise, an error here), so only optimised builds fortify; PIE is
# the compiler's default on Debian. MinGW links the stack protector's runtime (libssp) statically
# with the rest and marks the program for address-space randomisation and non-executable data.
# Sanitizer builds guard the stack themselves; the stack protector beside AddressSanitizer's
# stack of returned frames misaligns over-aligned locals (the hash state's 64 bytes).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT QUILLBOX_SANITIZE AND NOT QUILLBOX_TSAN)
  add_compile_options(-fstack-protector-strong)
  if(WIN32)
    add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  else()
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
endif()
