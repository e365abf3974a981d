# SPDX-License-Identifier: MIT
# Build settings compiled into the application context. Tests and tools rebuild the
# program against local servers by overriding these cache variables.
set(QUILLBOX_WEB_HOST "app.zembrel.example" CACHE STRING "The maker's web host")
set(QUILLBOX_VERSION "${PROJECT_VERSION}" CACHE STRING "Product version (Semantic Versioning 2.0): program, version block, installers")

# The values derived from the web host and the key file are recomputed at every configure from
# their inputs, so a reused build folder never keeps a value that its inputs no longer give. An
# explicit value (-D...) replaces the derived one; an empty one means "derive it".
set(QUILLBOX_IDENTIFIER "" CACHE STRING "Application identifier, names the per-user data folder (empty: the web host's labels reversed + .quillbox)")
set(QUILLBOX_FRONTEND_URL "" CACHE STRING "Frontend and development address (empty: https://<web host>/)")
set(QUILLBOX_UPDATE_ENDPOINTS "" CACHE STRING "Semicolon-separated update endpoints (empty: https://<web host>/downloads/latest.json)")
set(QUILLBOX_UPDATER_PUBKEY "" CACHE STRING "Base64 of the minisign public-key file that signs releases (empty: cmake/updater.pub.b64)")
if(QUILLBOX_IDENTIFIER STREQUAL "")
  string(REPLACE "." ";" _labels "${QUILLBOX_WEB_HOST}")
  list(REVERSE _labels)
  list(JOIN _labels "." _reversed)
  set(QUILLBOX_IDENTIFIER "${_reversed}.quillbox")
endif()
if(QUILLBOX_FRONTEND_URL STREQUAL "")
  set(QUILLBOX_FRONTEND_URL "https://${QUILLBOX_WEB_HOST}/")
endif()
if(QUILLBOX_UPDATE_ENDPOINTS STREQUAL "")
  set(QUILLBOX_UPDATE_ENDPOINTS "https://${QUILLBOX_WEB_HOST}/downloads/latest.json")
endif()
if(QUILLBOX_UPDATER_PUBKEY STREQUAL "")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/updater.pub.b64)
  file(READ ${PROJECT_SOURCE_DIR}/cmake/updater.pub.b64 QUILLBOX_UPDATER_PUBKEY)
  string(STRIP "${QUILLBOX_UPDATER_PUBKEY}" QUILLBOX_UPDATER_PUBKEY)
endif()
option(QUILLBOX_UPDATER_INSECURE_TRANSPORT "Allow http update endpoints (local test servers only)" OFF)
if(WIN32)
  set(_default_kind "NSS")
else()
  set(_default_kind "")
endif()
set(QUILLBOX_INSTALLER_KIND "${_default_kind}" CACHE STRING "Installer-kind code: DEB, RPM, APP, MSI, NSS or empty for none")

configure_file(${PROJECT_SOURCE_DIR}/cmake/build_settings.hpp.in
               ${PROJECT_BINARY_DIR}/generated/app/build_settings.hpp @ONLY)
