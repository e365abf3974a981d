// SPDX-License-Identifier: MIT
#pragma once
// An owning COM reference: AddRef on copy, Release on destruction. Thread: the owner's apartment.

#include <unknwn.h>

#include <utility>

#include "win32/webview2/abi_base.hpp"

namespace quillbox::host::win32::webview2 {

template <class T>
class com_ptr {
 public:
  com_ptr() noexcept = default;
  com_ptr(std::nullptr_t) noexcept {}  // NOLINT: implicit like a pointer
  // Adds a reference of its own; the caller keeps its reference.
  explicit com_ptr(T* pointer) noexcept : m_pointer(pointer) {
    if (m_pointer) m_pointer->AddRef();
  }
  com_ptr(const com_ptr& other) noexcept : com_ptr(other.m_pointer) {}
  com_ptr(com_ptr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
  ~com_ptr() { reset(); }

  com_ptr& operator=(const com_ptr& other) noexcept {
    com_ptr(other).swap(*this);
    return *this;
  }
  com_ptr& operator=(com_ptr&& other) noexcept {
    com_ptr(std::move(other)).swap(*this);
    return *this;
  }

  // Takes over a reference the caller already owns (e.g. a fresh object with count 1).
  static com_ptr adopt(T* pointer) noexcept {
    com_ptr result;
    result.m_pointer = pointer;
    return result;
  }

  void reset() noexcept {
    if (T* old = std::exchange(m_pointer, nullptr)) old->Release();
  }
  // Releases the current object and returns the slot for an [out] parameter.
  T** put() noexcept {
    reset();
    return &m_pointer;
  }
  // Hands the reference to the caller.
  T* detach() noexcept { return std::exchange(m_pointer, nullptr); }
  void swap(com_ptr& other) noexcept { std::swap(m_pointer, other.m_pointer); }

  T* get() const noexcept { return m_pointer; }
  T* operator->() const noexcept { return m_pointer; }
  T& operator*() const noexcept { return *m_pointer; }
  explicit operator bool() const noexcept { return m_pointer != nullptr; }

  // QueryInterface for U; null when the object does not implement it (e.g. an older runtime).
  template <class U>
  com_ptr<U> as() const noexcept {
    com_ptr<U> other;
    if (m_pointer) query_to(other);
    return other;
  }
  template <class U>
  HRESULT query_to(com_ptr<U>& other) const noexcept {
    if (!m_pointer) return E_POINTER;
    void* raw = nullptr;
    const HRESULT hr = m_pointer->QueryInterface(iid_of<U>, &raw);
    other = com_ptr<U>::adopt(SUCCEEDED(hr) ? static_cast<U*>(raw) : nullptr);
    return hr;
  }

  friend bool operator==(const com_ptr& a, const com_ptr& b) noexcept { return a.m_pointer == b.m_pointer; }
  friend bool operator==(const com_ptr& a, std::nullptr_t) noexcept { return a.m_pointer == nullptr; }

 private:
  T* m_pointer = nullptr;
};

}  // namespace quillbox::host::win32::webview2
