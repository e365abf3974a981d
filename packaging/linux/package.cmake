# SPDX-License-Identifier: MIT
# The Linux package (.deb through CPack): /usr/bin/quillbox, its menu entry and the product icon
# in the hicolor sizes, drawn from the Windows icon at build time. `cpack -G DEB` in the build
# folder makes it; dependencies come from the shared libraries the program links.
find_program(QUILLBOX_CONVERT convert)

install(TARGETS quillbox RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quillbox.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/quillbox)

# The package's version: a pre-release (2.0.0-rc.1) is 2.0.0~rc.1, which dpkg and apt order before
# 2.0.0 as SemVer does; a hyphen inside the pre-release would start a Debian revision, so it is a dot.
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" _core "${QUILLBOX_VERSION}")
string(LENGTH "${_core}" _length)
string(SUBSTRING "${QUILLBOX_VERSION}" ${_length} -1 _rest)
set(QUILLBOX_DEB_VERSION "${_core}")
if(_rest MATCHES "^-([^+]*)")
  string(REPLACE "-" "." _pre "${CMAKE_MATCH_1}")
  string(APPEND QUILLBOX_DEB_VERSION "~${_pre}")
endif()
if(_rest MATCHES "(\\+.*)$")
  string(REPLACE "-" "." _build "${CMAKE_MATCH_1}")
  string(APPEND QUILLBOX_DEB_VERSION "${_build}")
endif()

# The manual page and a Debian changelog for this version, compressed as Debian keeps them. The
# changelog's date is SOURCE_DATE_EPOCH when it is set (the release sets the commit's time), so a
# rebuild gives the same package.
find_program(QUILLBOX_GZIP gzip REQUIRED)
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/packaging/changelog
     "quillbox (${QUILLBOX_DEB_VERSION}) stable; urgency=medium\n\n  * Release ${QUILLBOX_VERSION}.\n\n"
     " -- zembrel <support@zembrel.example>  ${_changelog_date}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/quillbox.1.gz
  COMMAND ${QUILLBOX_GZIP} -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${QUILLBOX_GZIP} -9n -c ${CMAKE_CURRENT_LIST_DIR}/quillbox.1 > ${CMAKE_BINARY_DIR}/packaging/quillbox.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_CURRENT_LIST_DIR}/quillbox.1)
add_custom_target(quillbox_package_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/quillbox.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/quillbox)
install(FILES ${CMAKE_BINARY_DIR}/packaging/quillbox.1.gz DESTINATION share/man/man1)

# The .ico holds 32, 16, 24, 48, 64 and 256 pixels, in that order; 128 and 512 are drawn from 256.
set(_ico ${PROJECT_SOURCE_DIR}/src/win32/resources/quillbox.ico)
set(_pngs)
if(QUILLBOX_CONVERT)
  set(_index 0)
  foreach(_size 32 16 24 48 64 256)
    set(_png ${CMAKE_BINARY_DIR}/icons/hicolor/${_size}x${_size}/apps/quillbox.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${_size}x${_size}/apps
      COMMAND ${QUILLBOX_CONVERT} "${_ico}[${_index}]" -strip PNG32:${_png}
      DEPENDS ${_ico} VERBATIM)
    install(FILES ${_png} DESTINATION share/icons/hicolor/${_size}x${_size}/apps)
    list(APPEND _pngs ${_png})
    math(EXPR _index "${_index} + 1")
  endforeach()
  set(_large_index 5)
  foreach(_size 128 512)
    set(_png ${CMAKE_BINARY_DIR}/icons/hicolor/${_size}x${_size}/apps/quillbox.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${_size}x${_size}/apps
      COMMAND ${QUILLBOX_CONVERT} "${_ico}[${_large_index}]" -filter Lanczos -resize ${_size}x${_size} -strip PNG32:${_png}
      DEPENDS ${_ico} VERBATIM)
    install(FILES ${_png} DESTINATION share/icons/hicolor/${_size}x${_size}/apps)
    list(APPEND _pngs ${_png})
  endforeach()
  add_custom_target(quillbox_icons ALL DEPENDS ${_pngs})
else()
  message(WARNING "ImageMagick's convert is missing: the Linux package will have no icons")
endif()

# Updates come through the package manager: the package installs the maker's apt repository
# and the key that signs it, so `apt upgrade` brings the next release. Without a keyring (a
# local build) the package names no repository.
set(QUILLBOX_APT_URL "" CACHE STRING "The maker's apt repository (empty: https://<web host>/downloads/apt)")
set(QUILLBOX_APT_KEYRING "" CACHE FILEPATH "The OpenPGP public key (binary) that signs the apt repository")
if(QUILLBOX_APT_URL STREQUAL "")
  set(QUILLBOX_APT_URL "https://${QUILLBOX_WEB_HOST}/downloads/apt")
endif()
set(_control_extra)
if(QUILLBOX_APT_KEYRING)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quillbox.sources.in ${CMAKE_BINARY_DIR}/packaging/quillbox.sources @ONLY)
  configure_file(${QUILLBOX_APT_KEYRING} ${CMAKE_BINARY_DIR}/packaging/quillbox-archive-keyring.gpg COPYONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/quillbox.sources DESTINATION /etc/apt/sources.list.d)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/quillbox-archive-keyring.gpg DESTINATION /usr/share/keyrings)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION share/lintian/overrides RENAME quillbox)
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/apt/sources.list.d/quillbox.sources\n")
  list(APPEND _control_extra ${CMAKE_BINARY_DIR}/packaging/conffiles)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_control_extra}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VERSION ${QUILLBOX_DEB_VERSION})
set(CPACK_PACKAGE_VENDOR zembrel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop shell for the zembrel PDF tool")
set(CPACK_PACKAGE_DESCRIPTION "Quillbox opens the zembrel PDF application in its own window\nand keeps itself up to date.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zembrel <support@zembrel.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QUILLBOX_WEB_HOST}/")
include(CPack)
