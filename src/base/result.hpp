// SPDX-License-Identifier: MIT
#pragma once
// A small std::expected-shaped result, since GCC 12 in C++20 mode has no <expected>.
// Failures are values: `error` carries the display text that reaches the user or the page.

#include <cassert>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillbox {

// The default error: one display text.
struct error {
  std::string text;

  error() = default;
  explicit error(std::string message) : text(std::move(message)) {}
  const std::string& message() const noexcept { return text; }
  friend bool operator==(const error&, const error&) = default;
};

template <class E>
class unexpected {
 public:
  explicit unexpected(E value) : m_value(std::move(value)) {}
  E& value() & noexcept { return m_value; }
  E&& value() && noexcept { return std::move(m_value); }
  const E& value() const& noexcept { return m_value; }

 private:
  E m_value;
};

template <class E>
unexpected(E) -> unexpected<E>;

// Shorthand for the common case of failing with a display text.
inline unexpected<error> fail(std::string message) { return unexpected<error>(error(std::move(message))); }

// Thrown only when a caller reads the wrong side of a result: a broken invariant, not a failure.
class bad_result_access : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <class T, class E = error>
class result {
 public:
  using value_type = T;
  using error_type = E;

  template <class U = T>
  requires std::is_constructible_v<T, U&&> &&(!std::is_same_v<std::remove_cvref_t<U>, result>)result(U&& value)
      : m_storage(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT: implicit like expected
  template <class G>
  requires std::is_constructible_v<E, G&&> result(unexpected<G> failure)
      : m_storage(std::in_place_index<1>, std::move(failure).value()) {}  // NOLINT

  bool has_value() const noexcept { return m_storage.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & {
    check_value();
    return std::get<0>(m_storage);
  }
  const T& value() const& {
    check_value();
    return std::get<0>(m_storage);
  }
  T&& value() && {
    check_value();
    return std::get<0>(std::move(m_storage));
  }
  T& operator*() & { return value(); }
  // cppcheck-suppress returnTempReference ; value() returns a reference into *this
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  // cppcheck-suppress returnDanglingLifetime ; value() returns a reference into *this
  const T* operator->() const { return &value(); }

  E& error() & {
    check_error();
    return std::get<1>(m_storage);
  }
  const E& error() const& {
    check_error();
    return std::get<1>(m_storage);
  }
  E&& error() && {
    check_error();
    return std::get<1>(std::move(m_storage));
  }

  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(m_storage) : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  void check_value() const {
    if (!has_value()) throw bad_result_access("result holds an error");
  }
  void check_error() const {
    if (has_value()) throw bad_result_access("result holds a value");
  }
  std::variant<T, E> m_storage;
};

template <class E>
class result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  result() = default;
  template <class G>
  requires std::is_constructible_v<E, G&&> result(unexpected<G> failure)
      : m_error(std::move(failure).value()), m_failed(true) {}  // NOLINT

  bool has_value() const noexcept { return !m_failed; }
  explicit operator bool() const noexcept { return has_value(); }
  void value() const {
    if (m_failed) throw bad_result_access("result holds an error");
  }
  E& error() & {
    check_error();
    return m_error;
  }
  const E& error() const& {
    check_error();
    return m_error;
  }
  E&& error() && {
    check_error();
    return std::move(m_error);
  }

 private:
  void check_error() const {
    if (!m_failed) throw bad_result_access("result holds a value");
  }
  E m_error{};
  bool m_failed = false;
};

}  // namespace quillbox
