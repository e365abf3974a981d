# SPDX-License-Identifier: MIT
# Fails when a platform-neutral folder of src/ includes a GTK, GLib, WebKit or Windows header, or
# a header of a back end. Run as: cmake -DSOURCE_DIR=<project> -P check_platform_includes.cmake
set(neutral app base bridge host opener update)
set(native_headers
  "gtk|gdk|gdk-pixbuf|glib|gio|gobject|webkit2|webkit|jsc|libsoup|JavaScriptCore")
set(windows_headers
  "windows|win[a-z0-9]*|shlobj|shellapi|shlwapi|objbase|objidl|ole2|oleidl|commctrl|dwmapi|knownfolders|combaseapi|unknwn|bcrypt|io|processthreadsapi|wrl[a-z/]*")
set(pattern "^[ \t]*#[ \t]*include[ \t]*(<(${native_headers})/|<(${native_headers})\\.h>|<(${windows_headers})\\.h>|\"(gtk|win32)/)")
set(offences "")
foreach(folder IN LISTS neutral)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${folder}/*")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
      string(APPEND offences "  ${relative}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "platform headers in platform-neutral folders (move the code to src/gtk or src/win32):\n${offences}")
endif()
message(STATUS "no platform header in src/{${neutral}}")
