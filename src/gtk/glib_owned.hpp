// SPDX-License-Identifier: MIT
#pragma once
// Owners for the GLib memory the Linux back end receives: each releases with GLib's own
// function for that type, is move-only, and accepts null. Thread: that of the owned value.

#include <glib-object.h>

#include <memory>

namespace quillbox::glib {

struct object_unref {
  void operator()(gpointer instance) const noexcept { g_object_unref(instance); }
};
struct text_free {
  void operator()(gchar* text) const noexcept { g_free(text); }
};
struct strv_free {
  void operator()(gchar** texts) const noexcept { g_strfreev(texts); }
};
struct error_free {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct bytes_unref {
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
struct variant_unref {
  void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
struct list_free {
  void operator()(GList* list) const noexcept { g_list_free(list); }
};
struct source_unref {
  void operator()(GSource* source) const noexcept { g_source_unref(source); }
};
struct main_loop_unref {
  void operator()(GMainLoop* loop) const noexcept { g_main_loop_unref(loop); }
};
struct uri_unref {
  void operator()(GUri* uri) const noexcept { g_uri_unref(uri); }
};

// One reference to a GObject (or any type released with g_object_unref, such as a widget
// that has been sunk). Taking over a floating reference is the caller's own decision.
template <class T>
using object = std::unique_ptr<T, object_unref>;
// A gchar* that GLib allocated for the caller.
using text = std::unique_ptr<gchar, text_free>;
// A null-terminated array of strings, the array and every string owned.
using strv = std::unique_ptr<gchar*, strv_free>;
using error = std::unique_ptr<GError, error_free>;
using bytes = std::unique_ptr<GBytes, bytes_unref>;
using variant = std::unique_ptr<GVariant, variant_unref>;
// The links of a list only; the elements stay with whoever lent them (a container's children).
using list = std::unique_ptr<GList, list_free>;
using source = std::unique_ptr<GSource, source_unref>;
using main_loop = std::unique_ptr<GMainLoop, main_loop_unref>;
using uri = std::unique_ptr<GUri, uri_unref>;

// A reference of its own to `instance`, which the caller keeps too; null gives null.
template <class T>
object<T> new_ref(T* instance) noexcept {
  return object<T>(instance ? static_cast<T*>(g_object_ref(instance)) : nullptr);
}

// A GError** out-parameter that hands the call's error to an owner when the full expression
// ends, replacing what the owner held (with null when the call set none):
//   glib::error error;
//   if (!g_spawn_async(..., glib::out(error))) return fail(error->message);
class error_out {
 public:
  explicit error_out(error& owner) noexcept : m_owner(owner) {}
  ~error_out() { m_owner.reset(m_raw); }
  error_out(const error_out&) = delete;
  error_out& operator=(const error_out&) = delete;

  operator GError**() noexcept { return &m_raw; }  // NOLINT: stands where GLib wants GError**

 private:
  error& m_owner;
  GError* m_raw = nullptr;
};

inline error_out out(error& owner) noexcept { return error_out(owner); }

}  // namespace quillbox::glib
