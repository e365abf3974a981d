// SPDX-License-Identifier: MIT
// The GTK back end's reply body stream: what WebKit reads must be the body, byte for byte, in any
// piece size and through the asynchronous path it uses, while a large body's memory goes back to
// the system as it is read.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "gtk/glib_owned.hpp"
#include "gtk/web_view/reply_body_stream.hpp"

namespace quillbox::host::detail {
namespace {

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 4096) % 251);
  return bytes;
}

std::uint64_t resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

TEST(ReplyBodyStream, ReadsTheWholeBodyInAnyPieceSize) {
  // Below, at and across the size from which read pages are handed back, and pieces that do not
  // divide a page.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{70000}, std::size_t{4u << 20}, std::size_t{(9u << 20) + 123}}) {
    for (const std::size_t piece : {std::size_t{8192}, std::size_t{1000}, std::size_t{1u << 20}}) {
      const auto expected = pattern(size);
      const glib::object<GInputStream> stream(reply_body_stream_new(expected));
      std::vector<std::uint8_t> got;
      std::vector<std::uint8_t> buffer(piece);
      for (;;) {
        const gssize n = g_input_stream_read(stream.get(), buffer.data(), buffer.size(), nullptr, nullptr);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
      }
      EXPECT_EQ(got, expected) << "size " << size << ", pieces of " << piece;
      EXPECT_EQ(g_input_stream_read(stream.get(), buffer.data(), buffer.size(), nullptr, nullptr), 0);
    }
  }
}

struct AsyncRead {
  explicit AsyncRead(GInputStream* read_from) : stream(read_from) {}
  GInputStream* stream;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(8192);
  std::vector<std::uint8_t> got;
  bool done = false;

  void next() {
    g_input_stream_read_async(
        stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<AsyncRead*>(data);
          const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
          if (n <= 0) {
            self->done = true;
            return;
          }
          self->got.insert(self->got.end(), self->buffer.begin(), self->buffer.begin() + n);
          self->next();
        },
        this);
  }
};

TEST(ReplyBodyStream, ReadsAsynchronouslyOnTheCallingThread) {
  const auto expected = pattern((6u << 20) + 5);
  const glib::object<GInputStream> stream(reply_body_stream_new(expected));
  ASSERT_TRUE(G_IS_POLLABLE_INPUT_STREAM(stream.get()));
  AsyncRead read(stream.get());
  read.next();
  while (!read.done) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(read.got, expected);
}

TEST(ReplyBodyStream, HandsBackWhatHasBeenRead) {
  constexpr std::size_t size = 64u << 20;
  auto body = pattern(size);
  const std::uint64_t holding = resident_kib();
  const glib::object<GInputStream> stream(reply_body_stream_new(std::move(body)));
  std::vector<std::uint8_t> buffer(8192);
  while (g_input_stream_read(stream.get(), buffer.data(), buffer.size(), nullptr, nullptr) > 0) {}
  // Read to the end but not yet freed: no more than a step of it may still be resident.
  EXPECT_LT(resident_kib() + 48 * 1024, holding);
}

}  // namespace
}  // namespace quillbox::host::detail
