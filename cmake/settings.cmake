# SPDX-License-Identifier: MIT
# Build settings compiled into the application context. Tests and tools rebuild the
# program against local servers by overriding these cache variables.
set(QUILLBOX_WEB_HOST "app.zembrel.example" CACHE STRING "The maker's web host")
set(QUILLBOX_VERSION "${PROJECT_VERSION}" CACHE STRING "Product version (Semantic Versioning 2.0): program, version block, installers")

string(REPLACE "." ";" _labels "${QUILLBOX_WEB_HOST}")
list(REVERSE _labels)
list(JOIN _labels "." _reversed)
set(QUILLBOX_IDENTIFIER "${_reversed}.quillbox" CACHE STRING "Application identifier (names the per-user data folder)")
set(QUILLBOX_FRONTEND_URL "https://${QUILLBOX_WEB_HOST}/" CACHE STRING "Frontend and development address")
set(QUILLBOX_UPDATE_ENDPOINTS "https://${QUILLBOX_WEB_HOST}/downloads/latest.json" CACHE STRING
    "Semicolon-separated update endpoints")
file(READ ${PROJECT_SOURCE_DIR}/cmake/updater.pub.b64 _default_pubkey)
string(STRIP "${_default_pubkey}" _default_pubkey)
set(QUILLBOX_UPDATER_PUBKEY "${_default_pubkey}" CACHE STRING "Base64 of the minisign public-key file that signs releases")
option(QUILLBOX_UPDATER_INSECURE_TRANSPORT "Allow http update endpoints (local test servers only)" OFF)
if(WIN32)
  set(_default_kind "NSS")
else()
  set(_default_kind "")
endif()
set(QUILLBOX_INSTALLER_KIND "${_default_kind}" CACHE STRING "Installer-kind code: DEB, RPM, APP, MSI, NSS or empty for none")

configure_file(${PROJECT_SOURCE_DIR}/cmake/build_settings.hpp.in
               ${PROJECT_BINARY_DIR}/generated/app/build_settings.hpp @ONLY)
