// SPDX-License-Identifier: MIT
#pragma once
// One owner for every kind of Win32 handle: `unique_handle<HMENU, DestroyMenu>` releases its
// handle with the function named in its type, once. Thread: any the handle allows.

#include <memory>
#include <type_traits>

namespace quillbox::base::win32 {

template <class Handle, auto Release>
struct handle_release {
  void operator()(Handle handle) const noexcept { Release(handle); }
};

template <class Handle, auto Release>
using unique_handle = std::unique_ptr<std::remove_pointer_t<Handle>, handle_release<Handle, Release>>;

}  // namespace quillbox::base::win32
