// SPDX-License-Identifier: MIT
#include "base/url/url_parser.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "base/ascii.hpp"
#include "base/url/url_encode_sets.hpp"
#include "base/url/url_host.hpp"
#include "base/utf8.hpp"

namespace quillbox::base::detail {
namespace {

// Turns URL text, optionally resolved against a base record, into a UrlRecord by means of a state
// machine whose states are listed here. The text is first trimmed and made valid UTF-8. One loop
// then hands the current byte to the handler of the current state, which fills the record, picks
// the next state and may move the pointer. The loop advances after a step, so a handler steps the
// pointer back when the next state must see the same byte. Text that cannot be judged yet collects
// in one buffer shared by the states. The first failure ends the run without a record.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Cannot collide with input, because current() widens through unsigned char: even byte 0xFF
// arrives as 255.
constexpr int eof = -1;

bool is_alpha(int c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// The "C|" spelling counts here as well; path() rewrites it to "C:" before storing the segment.
bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// The letter must fill a whole segment: "C|" and "C:/x" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_single_dot_segment(std::string_view s) noexcept { return s == "." || equal_ignoring_ascii_case(s, "%2e"); }

// Segments are compared without being decoded, so the escaped spellings have to be listed, or
// "%2E%2e" would be stored as an ordinary segment.
bool is_double_dot_segment(std::string_view s) noexcept {
  return s == ".." || equal_ignoring_ascii_case(s, ".%2e") || equal_ignoring_ascii_case(s, "%2e.") ||
         equal_ignoring_ascii_case(s, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go, then every tab and newline.
std::string preprocess(std::string_view input) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  // Sanitizing comes after the removal, so bytes that were separated only by a tab or newline are
  // judged as the sequence they now form.
  return utf8_sanitize(out);
}

void shorten_path(UrlRecord& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path.front())) return;
  if (!url.path.empty()) url.path.pop_back();
}

// Good for one run, since run() moves the record out. The base is borrowed, may be null and must
// outlive the run.
class Parser {
 public:
  Parser(std::string input, const UrlRecord* base) : m_input(std::move(input)), m_base(base) {}

  result<UrlRecord> run() {
    // Bytes are walked one at a time: every decision of the state machine is about ASCII, and
    // the bytes of a non-ASCII code point are only ever appended or percent-encoded together.
    for (;;) {
      auto step = dispatch(current());
      if (!step) return unexpected(std::move(step).error());
      // The end of input is dispatched like a byte. A handler that steps back from it leaves the
      // pointer below the size, so the loop goes on and the next state sees the end too.
      if (m_pointer >= static_cast<std::ptrdiff_t>(m_input.size())) break;
      ++m_pointer;
    }
    return std::move(m_url);
  }

 private:
  int current() const noexcept {
    if (m_pointer < 0 || m_pointer >= static_cast<std::ptrdiff_t>(m_input.size())) return eof;
    return static_cast<unsigned char>(m_input[static_cast<std::size_t>(m_pointer)]);
  }
  // Excludes the current byte. At the end of input the start would lie past the size, where substr
  // throws, hence the check.
  std::string_view remaining() const noexcept {
    const auto next = static_cast<std::size_t>(m_pointer + 1);
    return next <= m_input.size() ? std::string_view(m_input).substr(next) : std::string_view();
  }
  std::string_view from_pointer() const noexcept {
    const auto here = static_cast<std::size_t>(m_pointer);
    return here <= m_input.size() ? std::string_view(m_input).substr(here) : std::string_view();
  }
  bool special() const noexcept { return m_url.is_special(); }
  // The backslash ends an authority only in special URLs; elsewhere it is collected like other
  // bytes.
  static bool is_end_of_authority(int c, bool special) noexcept {
    return c == eof || c == '/' || c == '?' || c == '#' || (special && c == '\\');
  }

  result<void> dispatch(int c) {
    switch (m_state) {
      case State::scheme_start: return scheme_start(c);
      case State::scheme: return scheme(c);
      case State::no_scheme: return no_scheme(c);
      case State::special_relative_or_authority: return special_relative_or_authority(c);
      case State::path_or_authority: return path_or_authority(c);
      case State::relative: return relative(c);
      case State::relative_slash: return relative_slash(c);
      case State::special_authority_slashes: return special_authority_slashes(c);
      case State::special_authority_ignore_slashes: return special_authority_ignore_slashes(c);
      case State::authority: return authority(c);
      case State::host: return host(c);
      case State::port: return port(c);
      case State::file: return file(c);
      case State::file_slash: return file_slash(c);
      case State::file_host: return file_host(c);
      case State::path_start: return path_start(c);
      case State::path: return path(c);
      case State::opaque_path: return opaque_path(c);
      case State::query: return query(c);
      case State::fragment: return fragment(c);
    }
    return {};
  }

  result<void> scheme_start(int c) {
    if (is_alpha(c)) {
      m_buffer.push_back(ascii_lower(static_cast<char>(c)));
      m_state = State::scheme;
    } else {
      m_state = State::no_scheme;
      --m_pointer;
    }
    return {};
  }

  // The scheme is a guess until the colon. For "a/b" the slash disproves it, and the whole text is
  // read again without a scheme.
  result<void> scheme(int c) {
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
      m_buffer.push_back(ascii_lower(static_cast<char>(c)));
    } else if (c == ':') {
      m_url.scheme = std::move(m_buffer);
      m_buffer.clear();
      // "file" is itself special, so it has to be tested before the two branches for special
      // schemes.
      if (m_url.scheme == "file") {
        m_state = State::file;
      } else if (special() && m_base != nullptr && m_base->scheme == m_url.scheme) {
        m_state = State::special_relative_or_authority;
      } else if (special()) {
        m_state = State::special_authority_slashes;
      } else if (remaining().starts_with('/')) {
        m_state = State::path_or_authority;
        // Steps over the slash that was just peeked at, so the next state starts on the byte after
        // it.
        ++m_pointer;
      } else {
        m_url.has_opaque_path = true;
        m_state = State::opaque_path;
      }
    } else {
      m_buffer.clear();
      m_state = State::no_scheme;
      // The loop adds one after this step, which puts the pointer back on the first byte.
      m_pointer = -1;
    }
    return {};
  }

  // A base with an opaque path has no segments to resolve against, so only a fragment may be
  // applied to it.
  result<void> no_scheme(int c) {
    if (m_base == nullptr || (m_base->has_opaque_path && c != '#')) return fail("relative URL without a base");
    if (m_base->has_opaque_path && c == '#') {
      m_url.scheme = m_base->scheme;
      m_url.has_opaque_path = true;
      m_url.opaque_path = m_base->opaque_path;
      m_url.query = m_base->query;
      m_url.fragment = std::string();
      m_state = State::fragment;
    } else if (m_base->scheme != "file") {
      m_state = State::relative;
      --m_pointer;
    } else {
      m_state = State::file;
      --m_pointer;
    }
    return {};
  }

  result<void> special_relative_or_authority(int c) {
    if (c == '/' && remaining().starts_with('/')) {
      m_state = State::special_authority_ignore_slashes;
      ++m_pointer;
    } else {
      m_state = State::relative;
      --m_pointer;
    }
    return {};
  }

  result<void> path_or_authority(int c) {
    if (c == '/') {
      m_state = State::authority;
    } else {
      m_state = State::path;
      --m_pointer;
    }
    return {};
  }

  void copy_authority_from_base() {
    m_url.username = m_base->username;
    m_url.password = m_base->password;
    m_url.host = m_base->host;
    m_url.port = m_base->port;
  }

  result<void> relative(int c) {
    // Must come first, because special() below looks at the scheme of the record being built.
    m_url.scheme = m_base->scheme;
    if (c == '/' || (special() && c == '\\')) {
      m_state = State::relative_slash;
      return {};
    }
    // From here the base is inherited and then trimmed. Empty input stops after these copies and
    // gives the base without its fragment.
    copy_authority_from_base();
    m_url.path = m_base->path;
    m_url.query = m_base->query;
    if (c == '?') {
      m_url.query = std::string();
      m_state = State::query;
    } else if (c == '#') {
      m_url.fragment = std::string();
      m_state = State::fragment;
    } else if (c != eof) {
      m_url.query.reset();
      // The base's last segment gives way to the new text: "c" against "/a/b?q" gives "/a/c", with
      // the query dropped above.
      shorten_path(m_url);
      m_state = State::path;
      --m_pointer;
    }
    return {};
  }

  result<void> relative_slash(int c) {
    if (special() && (c == '/' || c == '\\')) {
      m_state = State::special_authority_ignore_slashes;
    } else if (c == '/') {
      m_state = State::authority;
    } else {
      // A single slash keeps the base's authority but not its path, which is still empty at this
      // point.
      copy_authority_from_base();
      m_state = State::path;
      --m_pointer;
    }
    return {};
  }

  result<void> special_authority_slashes(int c) {
    m_state = State::special_authority_ignore_slashes;
    if (c == '/' && remaining().starts_with('/')) {
      ++m_pointer;
    } else {
      --m_pointer;
    }
    return {};
  }

  result<void> special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
      m_state = State::authority;
      --m_pointer;
    }
    return {};
  }

  // Collects bytes until an "@" shows that they were credentials, or the authority ends and they
  // turn out to be host and port.
  result<void> authority(int c) {
    if (c == '@') {
      // A second "@" means the previous one belonged to the credentials. In "u@v:p@h" the buffer
      // becomes "%40v:p", and the part before the colon is added to the user name "u".
      if (m_at_sign_seen) m_buffer.insert(0, "%40");
      m_at_sign_seen = true;
      for (const char b : m_buffer) {
        // Only the first colon separates name from password; later ones are part of the password,
        // even after another "@".
        if (b == ':' && !m_password_token_seen) {
          m_password_token_seen = true;
          continue;
        }
        append_percent_encoded(m_password_token_seen ? m_url.password : m_url.username, std::string_view(&b, 1),
                               EncodeSet::userinfo);
      }
      m_buffer.clear();
    } else if (is_end_of_authority(c, special())) {
      if (m_at_sign_seen && m_buffer.empty()) return fail("missing host");
      m_pointer -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
      m_buffer.clear();
      m_state = State::host;
    } else {
      m_buffer.push_back(static_cast<char>(c));
    }
    return {};
  }

  // Colons inside brackets belong to an IPv6 address, so in "[::1]:80" only the last one starts
  // the port. A host before a port may not be empty; without a port, only special URLs insist on
  // one.
  result<void> host(int c) {
    if (c == ':' && !m_inside_brackets) {
      if (m_buffer.empty()) return fail("missing host");
      auto parsed = parse_host(m_buffer, !special());
      if (!parsed) return unexpected(std::move(parsed).error());
      m_url.host = std::move(*parsed);
      m_buffer.clear();
      m_state = State::port;
    } else if (is_end_of_authority(c, special())) {
      --m_pointer;
      if (special() && m_buffer.empty()) return fail("missing host");
      auto parsed = parse_host(m_buffer, !special());
      if (!parsed) return unexpected(std::move(parsed).error());
      m_url.host = std::move(*parsed);
      m_buffer.clear();
      m_state = State::path_start;
    } else {
      if (c == '[') m_inside_brackets = true;
      if (c == ']') m_inside_brackets = false;
      m_buffer.push_back(static_cast<char>(c));
    }
    return {};
  }

  result<void> port(int c) {
    if (is_digit(c)) {
      m_buffer.push_back(static_cast<char>(c));
    } else if (is_end_of_authority(c, special())) {
      if (!m_buffer.empty()) {
        std::uint32_t value = 0;
        for (const char d : m_buffer) {
          value = value * 10 + static_cast<std::uint32_t>(d - '0');
          // Checked after each digit, so the value never exceeds 655359 before it is refused and
          // cannot wrap around, however many digits follow.
          if (value > 65535) return fail("port out of range");
        }
        const auto number = static_cast<std::uint16_t>(value);
        if (special_default_port(m_url.scheme) == number) {
          m_url.port.reset();
        } else {
          m_url.port = number;
        }
        m_buffer.clear();
      }
      m_state = State::path_start;
      --m_pointer;
    } else {
      return fail("invalid port");
    }
    return {};
  }

  result<void> file(int c) {
    m_url.scheme = "file";
    // A file URL has a host even when none is written, so it starts as the empty host and not as
    // an absent one.
    m_url.host = std::string();
    if (c == '/' || c == '\\') {
      m_state = State::file_slash;
    } else if (m_base != nullptr && m_base->scheme == "file") {
      m_url.host = m_base->host;
      m_url.path = m_base->path;
      m_url.query = m_base->query;
      if (c == '?') {
        m_url.query = std::string();
        m_state = State::query;
      } else if (c == '#') {
        m_url.fragment = std::string();
        m_state = State::fragment;
      } else if (c != eof) {
        m_url.query.reset();
        // A drive letter starts a new absolute path, so the base's segments are discarded; other
        // text replaces just the last one.
        if (!starts_with_windows_drive_letter(from_pointer())) {
          shorten_path(m_url);
        } else {
          m_url.path.clear();
        }
        m_state = State::path;
        --m_pointer;
      }
    } else {
      m_state = State::path;
      --m_pointer;
    }
    return {};
  }

  result<void> file_slash(int c) {
    if (c == '/' || c == '\\') {
      m_state = State::file_host;
      return {};
    }
    if (m_base != nullptr && m_base->scheme == "file") {
      m_url.host = m_base->host;
      if (!starts_with_windows_drive_letter(from_pointer()) && !m_base->path.empty() &&
          is_normalized_windows_drive_letter(m_base->path.front())) {
        m_url.path.push_back(m_base->path.front());
      }
    }
    m_state = State::path;
    --m_pointer;
    return {};
  }

  result<void> file_host(int c) {
    if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
      --m_pointer;
      if (is_windows_drive_letter(m_buffer)) {
        // The buffer stays: the path state takes it as the first segment.
        m_state = State::path;
      } else if (m_buffer.empty()) {
        m_url.host = std::string();
        m_state = State::path_start;
      } else {
        auto parsed = parse_host(m_buffer, !special());
        if (!parsed) return unexpected(std::move(parsed).error());
        // For files "localhost" means the same as no host, so both are stored as the empty host.
        if (*parsed == "localhost") parsed->clear();
        m_url.host = std::move(*parsed);
        m_buffer.clear();
        m_state = State::path_start;
      }
    } else {
      m_buffer.push_back(static_cast<char>(c));
    }
    return {};
  }

  result<void> path_start(int c) {
    if (special()) {
      m_state = State::path;
      if (c != '/' && c != '\\') --m_pointer;
    } else if (c == '?') {
      m_url.query = std::string();
      m_state = State::query;
    } else if (c == '#') {
      m_url.fragment = std::string();
      m_state = State::fragment;
    } else if (c != eof) {
      m_state = State::path;
      if (c != '/') --m_pointer;
    }
    return {};
  }

  // Collects one encoded segment in the buffer and settles it at a delimiter or the end of input.
  result<void> path(int c) {
    const bool slash = c == '/' || (special() && c == '\\');
    if (c == eof || slash || c == '?' || c == '#') {
      if (is_double_dot_segment(m_buffer)) {
        shorten_path(m_url);
        // A closing dot segment names a directory, so an empty segment keeps the final slash:
        // "/a/b/.." becomes "/a/", while "/a/b/../c" becomes "/a/c".
        if (!slash) m_url.path.emplace_back();
      } else if (is_single_dot_segment(m_buffer) && !slash) {
        m_url.path.emplace_back();
      } else if (!is_single_dot_segment(m_buffer)) {
        // Only the first segment of a file path can be a drive, and it is stored with a colon
        // because the later drive checks on stored paths accept nothing else.
        if (m_url.scheme == "file" && m_url.path.empty() && is_windows_drive_letter(m_buffer)) m_buffer[1] = ':';
        m_url.path.push_back(m_buffer);
      }
      m_buffer.clear();
      if (c == '?') {
        m_url.query = std::string();
        m_state = State::query;
      } else if (c == '#') {
        m_url.fragment = std::string();
        m_state = State::fragment;
      }
    } else {
      const char b = static_cast<char>(c);
      append_percent_encoded(m_buffer, std::string_view(&b, 1), EncodeSet::path);
    }
    return {};
  }

  // There are no segments here, so slashes and dots are kept as plain text and the bytes go
  // straight into the record.
  result<void> opaque_path(int c) {
    if (c == '?') {
      m_url.query = std::string();
      m_state = State::query;
    } else if (c == '#') {
      m_url.fragment = std::string();
      m_state = State::fragment;
    } else if (c != eof) {
      const char b = static_cast<char>(c);
      append_percent_encoded(m_url.opaque_path, std::string_view(&b, 1), EncodeSet::c0_control);
    }
    return {};
  }

  // Each state that leads here has set the query to an empty string, so it can be dereferenced,
  // and "a:b?" keeps an empty query distinct from none.
  result<void> query(int c) {
    if (c == '#' || c == eof) {
      append_percent_encoded(*m_url.query, m_buffer, special() ? EncodeSet::special_query : EncodeSet::query);
      m_buffer.clear();
      if (c == '#') {
        m_url.fragment = std::string();
        m_state = State::fragment;
      }
    } else {
      m_buffer.push_back(static_cast<char>(c));
    }
    return {};
  }

  result<void> fragment(int c) {
    if (c != eof) {
      const char b = static_cast<char>(c);
      append_percent_encoded(*m_url.fragment, std::string_view(&b, 1), EncodeSet::fragment);
    }
    return {};
  }

  std::string m_input;
  const UrlRecord* m_base;
  UrlRecord m_url;
  State m_state = State::scheme_start;
  // Holds the scheme, credentials, host, port, path segment or query being read. A handler clears
  // it before the next use, except when file_host() passes on a drive letter.
  std::string m_buffer;
  // Signed, because stepping back from the first byte gives -1 until the loop advances again.
  std::ptrdiff_t m_pointer = 0;
  bool m_at_sign_seen = false;
  bool m_inside_brackets = false;
  bool m_password_token_seen = false;
};

}  // namespace

result<UrlRecord> parse_url_record(std::string_view input, const UrlRecord* base) {
  return Parser(preprocess(input), base).run();
}

}  // namespace quillbox::base::detail
