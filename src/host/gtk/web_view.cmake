# SPDX-License-Identifier: MIT
# The WebKitGTK web view of the GTK back end.
set(QUILLBOX_DEV_TRUSTED_CERT "" CACHE FILEPATH
    "Development only: a PEM certificate the web view trusts for the host of its own address (empty: none)")
set(QUILLBOX_DEV_TRUSTED_CERT_PEM "")
if(QUILLBOX_DEV_TRUSTED_CERT)
  file(READ "${QUILLBOX_DEV_TRUSTED_CERT}" QUILLBOX_DEV_TRUSTED_CERT_PEM)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUILLBOX_DEV_TRUSTED_CERT}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/dev_trusted_cert.hpp.in
               ${PROJECT_BINARY_DIR}/generated/host/gtk/dev_trusted_cert.hpp @ONLY)

target_sources(quillbox_host PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/web_view_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheme_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_drop_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popup_windows.cpp
)
quillbox_embed_text(quillbox_host host_message_channel_js ${PROJECT_SOURCE_DIR}/src/host/scripts/message_channel.js)
quillbox_embed_text(quillbox_host host_message_relay_js ${PROJECT_SOURCE_DIR}/src/host/scripts/message_relay.js)
quillbox_embed_text(quillbox_host host_scheme_body_guard_js ${PROJECT_SOURCE_DIR}/src/host/scripts/scheme_body_guard.js)
quillbox_embed_text(quillbox_host host_drag_region_js ${PROJECT_SOURCE_DIR}/src/host/scripts/drag_region.js)
target_link_libraries(quillbox_host PUBLIC PkgConfig::WEBKIT)
