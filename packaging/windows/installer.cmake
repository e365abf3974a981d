# SPDX-License-Identifier: MIT
# quillbox_nsis_installer(<name> PROGRAM <executable target> VERSION <semver> OUTPUT <file> [ALL]
#                         [WEBVIEW_URL <url>] [WEBVIEW_MODE <mode> WEBVIEW_FILE <file>])
# Builds the per-user installer of packaging/windows/quillbox.nsi around the program with
# Debian's makensis. Its version block carries VERSION. WEBVIEW_URL replaces the build setting's
# bootstrapper address, WEBVIEW_MODE and WEBVIEW_FILE its install mode and the file carried inside
# (tests serve or embed a stand-in).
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

# quillbox_windows_version_quad(<out> <name> <semver>) sets <out> to major.minor.patch.0, the
# four-field number of Windows version blocks and of the MSI ProductVersion. Windows has no field
# for a pre-release: 2.0.0-rc.1 and 2.0.0 get one number (see quillbox_msi_package for how the
# package still replaces one with the other). <name> names the caller in the error.
function(quillbox_windows_version_quad out name version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "${name}: the version ${version} does not start with major.minor.patch")
  endif()
  set(${out} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0" PARENT_SCOPE)
endfunction()

# quillbox_msi_package(<name> PROGRAM <executable target> VERSION <semver> OUTPUT <file> [ALL] [AS_IS])
# The per-user Windows Installer package of packaging/windows/quillbox.wxs, with Debian's wixl,
# around a copy of the program that records the MSI installer kind (Authenticode-signed, with the
# package, when QUILLBOX_AUTHENTICODE_SIGN is set). Windows Installer orders versions by
# major.minor.patch only: a pre-release and its release share one package version, and either
# replaces the other (the program's updater never offers a lower version, so only a user who runs
# an older package by hand moves from a release back to its pre-release). AS_IS packages the
# program unchanged (test stand-ins carry no marker).
find_program(QUILLBOX_WIXL wixl)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(quillbox_msi_package name)
  cmake_parse_arguments(P "ALL;AS_IS" "PROGRAM;VERSION;OUTPUT" "" ${ARGN})
  if(NOT QUILLBOX_WIXL)
    message(WARNING "wixl (Debian package wixl) is missing: no MSI package is built")
    return()
  endif()
  quillbox_windows_version_quad(quad ${name} ${P_VERSION})
  set(source ${PROJECT_SOURCE_DIR}/packaging/windows/quillbox.wxs)
  # Each version is its own product (a major upgrade replaces the older one); the code comes from
  # the whole version, so a rebuild of one version is the same product and a pre-release is
  # another product than its release.
  string(UUID product_code NAMESPACE 3c7b8f2e-5d41-4a8e-9b36-0f2a6c9d1e47 NAME "quillbox ${P_VERSION}" TYPE SHA1 UPPER)
  # The major upgrade removes every version below the next patch number: older ones and the
  # other packages of this major.minor.patch (its pre-releases). wixl drops the Upgrade table's
  # inclusive-maximum flag, so the bound is the exclusive next patch.
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" _ "${quad}")
  math(EXPR next_patch "${CMAKE_MATCH_3} + 1")
  set(upgrade_below "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_patch}")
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
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/windows/source_date.py ${folder}/quillbox.exe
    # wixl takes file sources relative to the folder it runs in.
    COMMAND ${QUILLBOX_WIXL} -a x64 -D Version=${quad} -D UpgradeBelow=${upgrade_below} -D ProductCode=${product_code} -D Program=quillbox.exe -o ${P_OUTPUT} ${source}
    ${sign_package}
    WORKING_DIRECTORY ${folder}
    DEPENDS ${P_PROGRAM} ${source} ${PROJECT_SOURCE_DIR}/packaging/windows/set_installer_kind.py
            ${PROJECT_SOURCE_DIR}/packaging/windows/source_date.py
    COMMENT "Building the MSI package ${P_OUTPUT}"
    VERBATIM)
  if(P_ALL)
    add_custom_target(${name} ALL DEPENDS ${P_OUTPUT})
  else()
    add_custom_target(${name} DEPENDS ${P_OUTPUT})
  endif()
endfunction()

function(quillbox_nsis_installer name)
  cmake_parse_arguments(P "ALL" "PROGRAM;VERSION;OUTPUT;WEBVIEW_URL;WEBVIEW_MODE;WEBVIEW_FILE" "" ${ARGN})
  if(NOT QUILLBOX_MAKENSIS)
    return()
  endif()
  quillbox_windows_version_quad(quad ${name} ${P_VERSION})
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
  set(webview_mode ${QUILLBOX_WEBVIEW_INSTALL_MODE})
  set(webview_file ${QUILLBOX_WEBVIEW_INSTALLER_FILE})
  if(P_WEBVIEW_MODE)
    set(webview_mode ${P_WEBVIEW_MODE})
    set(webview_file ${P_WEBVIEW_FILE})
  endif()
  set(webview -DWEBVIEW_MODE=${webview_mode})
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
  set(webview_depends)
  if(webview_file)
    list(APPEND webview -DWEBVIEW_FILE=${webview_file})
    list(APPEND webview_depends ${webview_file})
  endif()
  add_custom_command(OUTPUT ${P_OUTPUT}
    ${sign_program}
    COMMAND ${QUILLBOX_MAKENSIS} -V2 -WX -DVERSION=${P_VERSION} -DVERSION_QUAD=${quad}
            -DPROGRAM=${program} -DICON=${icon} -DOUTFILE=${P_OUTPUT}
            -DIDENTIFIER=${QUILLBOX_IDENTIFIER} -DWIZARD_BITMAP=${bitmap} ${webview} ${sign_define} ${script}
    DEPENDS ${P_PROGRAM} ${script} ${icon} ${bitmap} ${webview_depends}
    COMMENT "Building the installer ${P_OUTPUT}"
    VERBATIM)
  if(P_ALL)
    add_custom_target(${name} ALL DEPENDS ${P_OUTPUT})
  else()
    add_custom_target(${name} DEPENDS ${P_OUTPUT})
  endif()
  add_dependencies(${name} quillbox_installer_bitmap)
endfunction()
