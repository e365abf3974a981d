# SPDX-License-Identifier: MIT
# Fails when a platform-neutral folder of src/ includes a GTK, GLib, WebKit, Windows, POSIX,
# libcurl or ELF header or a header of a back end, tests for the platform in the preprocessor, or
# picks sources by platform in CMake. Run as: cmake -DSOURCE_DIR=<project> -P check_platform_includes.cmake
set(neutral app base bridge host opener update)
set(native_headers
  "gtk|gdk|gdk-pixbuf|glib|gio|gobject|webkit2|webkit|jsc|libsoup|JavaScriptCore")
set(windows_headers
  "windows|win[a-z0-9]*|shlobj|shellapi|shlwapi|objbase|objidl|ole2|oleidl|commctrl|dwmapi|knownfolders|combaseapi|unknwn|bcrypt|io|processthreadsapi|wrl[a-z/]*")
set(posix_headers
  "unistd|link|malloc|elf|dlfcn|fcntl|pthread|poll|netdb|pwd|grp|spawn|dirent|termios|syslog|sched|semaphore|execinfo|ifaddrs|mntent|features|gnu/[a-z_]+")
set(posix_folders "sys|netinet|arpa|net|linux|asm|bits|curl|openssl|systemd|dbus")
set(include_pattern "^[ \t]*#[ \t]*include[ \t]*(<(${native_headers})/|<(${native_headers})\\.h>|<(${windows_headers})\\.h>|<(${posix_headers})\\.h>|<(${posix_folders})/|\"(gtk|win32)/)")
# The macros that name a system or its C library (not the compiler's architecture or standard
# library).
set(platform_macros
  "_WIN32|_WIN64|WIN32|_WINDOWS|__WINDOWS__|__MINGW32__|__MINGW64__|__CYGWIN__|_MSC_VER|__linux__|__linux|linux|__gnu_linux__|__unix__|__unix|unix|__APPLE__|__MACH__|__FreeBSD__|__NetBSD__|__OpenBSD__|__ANDROID__|__GLIBC__|__GNU_LIBRARY__|__BIONIC__|_POSIX_VERSION|_POSIX_C_SOURCE|_GNU_SOURCE")
set(macro_pattern "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|elifdef|elifndef)[^A-Za-z0-9_](.*[^A-Za-z0-9_])?(${platform_macros})([^A-Za-z0-9_].*)?$")
set(cmake_pattern "(^|[^A-Za-z0-9_])(if|elseif)[ \t]*\\((.*[^A-Za-z0-9_])?(WIN32|UNIX|APPLE|MINGW|MSVC|CYGWIN|LINUX|ANDROID|CMAKE_SYSTEM_NAME|CMAKE_HOST_WIN32|CMAKE_HOST_UNIX)([^A-Za-z0-9_].*)?$")
set(offences "")
foreach(folder IN LISTS neutral)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${folder}/*")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    get_filename_component(name "${file}" NAME)
    if(name STREQUAL "CMakeLists.txt" OR name MATCHES "\\.cmake$")
      file(STRINGS "${file}" lines REGEX "${cmake_pattern}")
      foreach(line IN LISTS lines)
        string(APPEND offences "  ${relative}: platform test: ${line}\n")
      endforeach()
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "${include_pattern}")
    foreach(line IN LISTS lines)
      string(APPEND offences "  ${relative}: ${line}\n")
    endforeach()
    file(STRINGS "${file}" lines REGEX "${macro_pattern}")
    foreach(line IN LISTS lines)
      string(APPEND offences "  ${relative}: platform test: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "platform code in platform-neutral folders (move it to src/gtk or src/win32):\n${offences}")
endif()
message(STATUS "no platform header or platform test in src/{${neutral}}")
