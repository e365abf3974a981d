# SPDX-License-Identifier: MIT
# quillbox_nsis_installer(<name> PROGRAM <executable target> VERSION <semver> OUTPUT <file> [ALL]
#                         [WEBVIEW_URL <url>])
# Builds the per-user installer of packaging/windows/quillbox.nsi around the program with
# Debian's makensis. Its version block carries VERSION. WEBVIEW_URL replaces the build setting's
# bootstrapper address (tests serve a stand-in).
find_program(QUILLBOX_MAKENSIS makensis)
find_program(QUILLBOX_CONVERT convert REQUIRED)
if(NOT QUILLBOX_MAKENSIS)
  message(WARNING "makensis (Debian package nsis) is missing: no Windows installer is built")
endif()

set(QUILLBOX_AUTHENTICODE_SIGN "" CACHE FILEPATH
    "A command that Authenticode-signs the file it is given in place (tools/release/authenticode_sign.sh); empty: unsigned")

# How the installer provides the web runtime on a machine that lacks it.
set(QUILLBOX_WEBVIEW_INSTALL_MODE "downloadBootstrapper" CACHE STRING
    "skip, downloadBootstrapper, embedBootstrapper or offlineInstaller")
set_property(CACHE QUILLBOX_WEBVIEW_INSTALL_MODE PROPERTY STRINGS skip downloadBootstrapper embedBootstrapper offlineInstaller)
option(QUILLBOX_WEBVIEW_INSTALL_SILENT "Run the web runtime's installer without its own window" ON)
set(QUILLBOX_WEBVIEW_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703" CACHE STRING
    "Where downloadBootstrapper fetches the runtime's bootstrapper")
set(QUILLBOX_WEBVIEW_INSTALLER_FILE "" CACHE FILEPATH
    "The bootstrapper (embedBootstrapper) or the offline installer (offlineInstaller) the maker supplies")
if(QUILLBOX_WEBVIEW_INSTALL_MODE MATCHES "^(embedBootstrapper|offlineInstaller)$" AND NOT EXISTS "${QUILLBOX_WEBVIEW_INSTALLER_FILE}")
  message(FATAL_ERROR "QUILLBOX_WEBVIEW_INSTALL_MODE ${QUILLBOX_WEBVIEW_INSTALL_MODE} needs QUILLBOX_WEBVIEW_INSTALLER_FILE")
endif()
if(NOT QUILLBOX_WEBVIEW_INSTALL_MODE MATCHES "^(skip|downloadBootstrapper|embedBootstrapper|offlineInstaller)$")
  message(FATAL_ERROR "QUILLBOX_WEBVIEW_INSTALL_MODE is skip, downloadBootstrapper, embedBootstrapper or offlineInstaller")
endif()

# quillbox_msi_package(<name> PROGRAM <executable target> VERSION <semver> OUTPUT <file> [ALL] [AS_IS])
# The per-user Windows Installer package of packaging/windows/quillbox.wxs, with Debian's wixl,
# around a copy of the program that records the MSI installer kind (Authenticode-signed, with the
# package, when QUILLBOX_AUTHENTICODE_SIGN is set). Windows Installer orders versions by
# major.minor.patch only: a pre-release and its release share one package version. AS_IS packages
# the program unchanged (test stand-ins carry no marker).
find_program(QUILLBOX_WIXL wixl)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(quillbox_msi_package name)
  cmake_parse_arguments(P "ALL;AS_IS" "PROGRAM;VERSION;OUTPUT" "" ${ARGN})
  if(NOT QUILLBOX_WIXL)
    message(WARNING "wixl (Debian package wixl) is missing: no MSI package is built")
    return()
  endif()
  if(NOT P_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "${name}: the version ${P_VERSION} does not start with major.minor.patch")
  endif()
  set(quad "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")
  set(source ${PROJECT_SOURCE_DIR}/packaging/windows/quillbox.wxs)
  # Each version is its own product (a major upgrade replaces the older one); the code comes from
  # the version, so a rebuild of one version is the same product.
  string(UUID product_code NAMESPACE 3c7b8f2e-5d41-4a8e-9b36-0f2a6c9d1e47 NAME "quillbox ${quad}" TYPE SHA1 UPPER)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name}-program)
  file(MAKE_DIRECTORY ${folder})
  set(kind MSI)
  if(P_AS_IS)
    set(kind AS_IS)
  endif()
  set(sign_program)
  set(sign_package)
  if(QUILLBOX_AUTHENTICODE_SIGN)
    set(sign_program COMMAND ${QUILLBOX_AUTHENTICODE_SIGN} ${folder}/quillbox.exe)
    set(sign_package COMMAND ${QUILLBOX_AUTHENTICODE_SIGN} ${P_OUTPUT})
  endif()
  add_custom_command(OUTPUT ${P_OUTPUT}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/windows/set_installer_kind.py
            $<TARGET_FILE:${P_PROGRAM}> ${folder}/quillbox.exe ${kind}
    ${sign_program}
    # wixl takes file sources relative to the folder it runs in.
    COMMAND ${QUILLBOX_WIXL} -a x64 -D Version=${quad} -D ProductCode=${product_code} -D Program=quillbox.exe -o ${P_OUTPUT} ${source}
    ${sign_package}
    WORKING_DIRECTORY ${folder}
    DEPENDS ${P_PROGRAM} ${source} ${PROJECT_SOURCE_DIR}/packaging/windows/set_installer_kind.py
    COMMENT "Building the MSI package ${P_OUTPUT}"
    VERBATIM)
  if(P_ALL)
    add_custom_target(${name} ALL DEPENDS ${P_OUTPUT})
  else()
    add_custom_target(${name} DEPENDS ${P_OUTPUT})
  endif()
endfunction()

function(quillbox_nsis_installer name)
  cmake_parse_arguments(P "ALL" "PROGRAM;VERSION;OUTPUT;WEBVIEW_URL" "" ${ARGN})
  if(NOT QUILLBOX_MAKENSIS)
    return()
  endif()
  if(NOT P_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "${name}: the version ${P_VERSION} does not start with major.minor.patch")
  endif()
  set(quad "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")
  set(script ${PROJECT_SOURCE_DIR}/packaging/windows/quillbox.nsi)
  set(icon ${PROJECT_SOURCE_DIR}/src/win32/resources/quillbox.ico)
  # The welcome and finish pages' picture: the product icon on the product's colours.
  set(bitmap ${PROJECT_BINARY_DIR}/packaging/installer-wizard.bmp)
  if(NOT TARGET quillbox_installer_bitmap)
    add_custom_command(OUTPUT ${bitmap}
      COMMAND ${QUILLBOX_CONVERT} -size 164x314 "gradient:#1f3a8a-#0b1226"
              ( "${icon}[5]" -filter Lanczos -resize 112x112 ) -gravity north -geometry +0+56 -composite
              -strip -type TrueColor BMP3:${bitmap}
      DEPENDS ${icon} VERBATIM)
    add_custom_target(quillbox_installer_bitmap DEPENDS ${bitmap})
  endif()
  set(program $<TARGET_FILE:${P_PROGRAM}>)
  set(sign_program)
  set(sign_define)
  # Signed, the program is a signed copy; makensis signs the uninstaller and the installer itself.
  if(QUILLBOX_AUTHENTICODE_SIGN)
    set(program ${CMAKE_CURRENT_BINARY_DIR}/${name}-signed/quillbox.exe)
    set(sign_program
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${name}-signed
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${P_PROGRAM}> ${program}
      COMMAND ${QUILLBOX_AUTHENTICODE_SIGN} ${program})
    set(sign_define -DSIGN=${QUILLBOX_AUTHENTICODE_SIGN})
  endif()
  set(webview -DWEBVIEW_MODE=${QUILLBOX_WEBVIEW_INSTALL_MODE})
  if(QUILLBOX_WEBVIEW_INSTALL_SILENT)
    list(APPEND webview "-DWEBVIEW_ARGS=/silent /install")
  else()
    list(APPEND webview "-DWEBVIEW_ARGS=/install")
  endif()
  if(P_WEBVIEW_URL)
    list(APPEND webview -DWEBVIEW_URL=${P_WEBVIEW_URL})
  else()
    list(APPEND webview -DWEBVIEW_URL=${QUILLBOX_WEBVIEW_BOOTSTRAPPER_URL})
  endif()
  if(QUILLBOX_WEBVIEW_INSTALLER_FILE)
    list(APPEND webview -DWEBVIEW_FILE=${QUILLBOX_WEBVIEW_INSTALLER_FILE})
  endif()
  add_custom_command(OUTPUT ${P_OUTPUT}
    ${sign_program}
    COMMAND ${QUILLBOX_MAKENSIS} -V2 -WX -DVERSION=${P_VERSION} -DVERSION_QUAD=${quad}
            -DPROGRAM=${program} -DICON=${icon} -DOUTFILE=${P_OUTPUT}
            -DIDENTIFIER=${QUILLBOX_IDENTIFIER} -DWIZARD_BITMAP=${bitmap} ${webview} ${sign_define} ${script}
    DEPENDS ${P_PROGRAM} ${script} ${icon} ${bitmap}
    COMMENT "Building the installer ${P_OUTPUT}"
    VERBATIM)
  if(P_ALL)
    add_custom_target(${name} ALL DEPENDS ${P_OUTPUT})
  else()
    add_custom_target(${name} DEPENDS ${P_OUTPUT})
  endif()
  add_dependencies(${name} quillbox_installer_bitmap)
endfunction()
