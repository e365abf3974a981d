// SPDX-License-Identifier: MIT
#pragma once
// The stream a custom-scheme reply body is read from.

#include <gio/gio.h>

#include <cstdint>
#include <vector>

namespace quillbox::host::detail {

// A stream over `body` that owns it and frees it with itself. WebKit copies what it reads into
// messages to the web process and may queue all of them before the page takes any, so a large
// body would be held twice: for a body of a few MiB or more, the stream gives the memory of what
// has been read back to the system as it goes (whole pages, a few MiB at a time). Pollable, so
// the engine reads it on the UI thread without a worker. Thread: UI.
GInputStream* reply_body_stream_new(std::vector<std::uint8_t> body);

}  // namespace quillbox::host::detail
