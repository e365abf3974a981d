// SPDX-License-Identifier: MIT
#pragma once
// Encodes test images as PNG: 8-bit RGBA, no filtering, stored (uncompressed) deflate blocks.
// Small and exact, so tests can also forge headers that no encoder would write.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillbox::app::services::testing {

inline std::uint32_t png_crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

inline void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void put_png_chunk(std::vector<std::uint8_t>& out, std::string_view type,
                          const std::vector<std::uint8_t>& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, png_crc32(out.data() + start, out.size() - start));
}

// A PNG whose header claims `width` x `height` while the data holds `rgba` (which may be
// shorter than the header's size: the decoder must refuse before it reads that far).
inline std::vector<std::uint8_t> forge_png(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t row_pixels) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter method, not interlaced
  put_png_chunk(out, "IHDR", header);

  std::vector<std::uint8_t> raw;
  const std::size_t row_bytes = static_cast<std::size_t>(row_pixels) * 4;
  for (std::size_t at = 0; row_bytes && at < rgba.size(); at += row_bytes) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(at),
               rgba.begin() + static_cast<std::ptrdiff_t>(std::min(at + row_bytes, rgba.size())));
  }
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t block = std::min<std::size_t>(raw.size() - at, 65535);
    zlib.push_back(at + block == raw.size() ? 1 : 0);
    zlib.push_back(static_cast<std::uint8_t>(block & 0xff));
    zlib.push_back(static_cast<std::uint8_t>(block >> 8));
    zlib.push_back(static_cast<std::uint8_t>(~block & 0xff));
    zlib.push_back(static_cast<std::uint8_t>((~block >> 8) & 0xff));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + block));
    at += block;
  } while (at < raw.size());
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(zlib, (b << 16) | a);
  put_png_chunk(out, "IDAT", zlib);
  put_png_chunk(out, "IEND", {});
  return out;
}

inline std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgba, int width, int height) {
  return forge_png(rgba, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                   static_cast<std::uint32_t>(width));
}

}  // namespace quillbox::app::services::testing
