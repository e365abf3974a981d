// SPDX-License-Identifier: MIT
#include "gtk/web_view/reply_body_stream.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillbox::host::detail {
namespace {

// Released in steps of this size, so that a large body costs a few hundred calls, not one per read.
constexpr std::size_t release_step = 4u << 20;

struct ReplyBodyStream {
  GInputStream parent;
  std::vector<std::uint8_t>* body;
  std::size_t position;
  std::size_t released;  // bytes from the start whose pages have been handed back
};

struct ReplyBodyStreamClass {
  GInputStreamClass parent_class;
};

GType reply_body_stream_get_type();
void reply_body_stream_pollable_init(GPollableInputStreamInterface* iface);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"  // inside GLib's type macros
G_DEFINE_TYPE_WITH_CODE(ReplyBodyStream, reply_body_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, reply_body_stream_pollable_init))
#pragma GCC diagnostic pop

ReplyBodyStream* as_stream(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, reply_body_stream_get_type(), ReplyBodyStream);
}

// Hands back the whole pages below the read position, once a step's worth has been read. The
// pages stay mapped (reading them again would see zeros), which nothing does: the stream
// cannot seek.
void release_read_pages(ReplyBodyStream* self) {
  if (self->position - self->released < release_step && self->position < self->body->size()) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(self->body->data());
  const std::uintptr_t from = (start + self->released + page - 1) / page * page;
  const std::uintptr_t to = (start + self->position) / page * page;
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  self->released = self->position;
}

gssize read_body(ReplyBodyStream* self, void* buffer, gsize count) {
  const std::size_t n = std::min<std::size_t>(count, self->body->size() - self->position);
  if (n > 0) std::memcpy(buffer, self->body->data() + self->position, n);
  self->position += n;
  release_read_pages(self);
  return static_cast<gssize>(n);
}

gssize reply_body_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
  return read_body(as_stream(stream), buffer, count);
}

gboolean reply_body_stream_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

void reply_body_stream_finalize(GObject* object) {
  delete as_stream(object)->body;
  G_OBJECT_CLASS(reply_body_stream_parent_class)->finalize(object);
}

void reply_body_stream_class_init(ReplyBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = reply_body_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = reply_body_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = reply_body_stream_close;
}

void reply_body_stream_init(ReplyBodyStream* self) {
  self->body = nullptr;
  self->position = 0;
  self->released = 0;
}

gboolean pollable_is_readable(GPollableInputStream*) { return TRUE; }

GSource* pollable_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  // Always readable: a source that fires at once.
  GSource* ready = g_timeout_source_new(0);
  GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
  g_source_unref(ready);
  return source;
}

gssize pollable_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError**) {
  return read_body(as_stream(stream), buffer, count);
}

void reply_body_stream_pollable_init(GPollableInputStreamInterface* iface) {
  iface->is_readable = pollable_is_readable;
  iface->create_source = pollable_create_source;
  iface->read_nonblocking = pollable_read_nonblocking;
}

}  // namespace

GInputStream* reply_body_stream_new(std::vector<std::uint8_t> body) {
  if (body.size() < release_step) {
    // Nothing to give back early: the engine's own memory stream, which owns the body.
    auto* held = new std::vector<std::uint8_t>(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        held->data(), held->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, held);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    return stream;
  }
  auto* self = as_stream(g_object_new(reply_body_stream_get_type(), nullptr));
  self->body = new std::vector<std::uint8_t>(std::move(body));
  return G_INPUT_STREAM(self);
}

}  // namespace quillbox::host::detail
