// SPDX-License-Identifier: MIT
#include "app/services/image.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/image_decoder.hpp"

namespace quillbox::app::services {
namespace {

// Turns encoded bytes into an Image, holding the declared size against the limits before pixels
// are allocated. decode_image caps the input length, then sends icon files to decode_ico and other
// recognised types to decode_checked, which reads the size from the header before it calls the
// system decoder. decode_ico picks one directory entry and either passes it on as an embedded PNG
// or has decode_icon_bitmap unpack it here. The small byte readers do no bounds checks, so their
// callers compare the length first. No state is kept between calls.
constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Little-endian, as in ICO, BMP and GIF headers; at + 1 must lie inside the span.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

bool starts_with_png(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= png_signature.size() && std::equal(png_signature.begin(), png_signature.end(), bytes.begin());
}

bool is_ico(std::span<const std::uint8_t> bytes) {
  // Reserved 0, type 1 (icon) or 2 (cursor), at least one entry.
  return bytes.size() >= 6 && read_u16(bytes, 0) == 0 && (read_u16(bytes, 2) == 1 || read_u16(bytes, 2) == 2) &&
         read_u16(bytes, 4) > 0;
}

// Looks at the leading bytes only, so a match says nothing about the rest of the data. Icon files
// have no case here because decode_image takes them out beforehand.
std::optional<EncodedFormat> sniff_format(std::span<const std::uint8_t> bytes) {
  const auto starts_with = [&](std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
  };
  if (starts_with_png(bytes)) return EncodedFormat::png;
  if (starts_with("\xFF\xD8\xFF")) return EncodedFormat::jpeg;
  if (starts_with("GIF87a") || starts_with("GIF89a")) return EncodedFormat::gif;
  if (starts_with("BM")) return EncodedFormat::bmp;
  return std::nullopt;
}

// Big-endian, the byte order of PNG and JPEG, unlike read_u16; at + 1 must lie inside the span.
std::uint32_t read_be16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(bytes[at]) << 8) | bytes[at + 1];
}

std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (read_be16(bytes, at) << 16) | read_be16(bytes, at + 2);
}

struct DeclaredSize {
  std::uint64_t width;
  std::uint64_t height;
};

// The first frame-start segment's size; nothing when the markers end or break first.
std::optional<DeclaredSize> jpeg_size(std::span<const std::uint8_t> bytes) {
  // Starts past the two-byte start-of-image marker, which sniff_format has already matched.
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end of image, or scan data before any frame
    const std::uint32_t length = read_be16(bytes, at + 2);
    // C4, C8 and CC lie within the range of frame markers but do not start a frame (C4, for one,
    // holds Huffman tables), so a size read from them would be meaningless.
    const bool frame_start = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame_start) {
      // After the marker and the length come one byte of precision, the height at at + 5 and the
      // width at at + 7, so bytes up to at + 8 are read.
      if (length < 7 || at + 9 > bytes.size()) return std::nullopt;
      return DeclaredSize{read_be16(bytes, at + 7), read_be16(bytes, at + 5)};
    }
    // The length counts its own two bytes but not the marker. Even a length of 0 moves on by 2, so
    // the walk ends on broken data too.
    at += 2 + length;
  }
  return std::nullopt;
}

// The size the header claims, read here so that no system decoder is handed an image too large
// to allocate (some decode the whole image as soon as they open it). Nothing when the header is
// too short to tell; the decoder then fails on its own.
std::optional<DeclaredSize> declared_size(std::span<const std::uint8_t> bytes, EncodedFormat format) {
  switch (format) {
    case EncodedFormat::png:
      // The signature takes 8 bytes and the first chunk's length and type another 8, which puts
      // the width at 16 and the height at 20.
      if (bytes.size() < 24) return std::nullopt;
      return DeclaredSize{read_be32(bytes, 16), read_be32(bytes, 20)};
    case EncodedFormat::gif:
      if (bytes.size() < 10) return std::nullopt;
      return DeclaredSize{read_u16(bytes, 6), read_u16(bytes, 8)};
    case EncodedFormat::bmp: {
      if (bytes.size() < 26) return std::nullopt;
      // The 12-byte header variant stores 16-bit sizes, while the longer ones store signed 32-bit
      // sizes.
      if (read_u32(bytes, 14) == 12) return DeclaredSize{read_u16(bytes, 18), read_u16(bytes, 20)};
      const auto width = static_cast<std::int32_t>(read_u32(bytes, 18));
      const auto height = static_cast<std::int32_t>(read_u32(bytes, 22));
      // A negative height marks rows stored top to bottom. The value is widened before it is
      // negated because the magnitude of -2147483648 does not fit in 32 signed bits.
      const auto magnitude = [](std::int32_t v) {
        return static_cast<std::uint64_t>(v < 0 ? -static_cast<std::int64_t>(v) : v);
      };
      return DeclaredSize{magnitude(width), magnitude(height)};
    }
    case EncodedFormat::jpeg: return jpeg_size(bytes);
  }
  return std::nullopt;
}

result<Image> decode_checked(std::span<const std::uint8_t> bytes, EncodedFormat format) {
  // A size that is zero or cannot be read is left for the system decoder to judge; only a readable
  // size beyond the limits is refused at this point.
  if (const auto size = declared_size(bytes, format); size && size->width != 0 && size->height != 0) {
    if (auto fits = check_decoded_size(size->width, size->height); !fits) return unexpected(std::move(fits).error());
  }
  return decode_with_system(bytes, format);
}

// An icon entry in device-independent bitmap form: a BITMAPINFOHEADER, a palette for up to
// 8 bits per pixel, the colour rows and then the 1-bit transparency mask, both bottom-up with
// rows padded to 4 bytes. The header's height counts both parts.
result<Image> decode_icon_bitmap(std::span<const std::uint8_t> dib) {
  if (dib.size() < 40) return fail("failed to decode image: truncated icon bitmap");
  const std::uint32_t header_size = read_u32(dib, 0);
  const auto raw_width = static_cast<std::int32_t>(read_u32(dib, 4));
  const auto raw_height = static_cast<std::int32_t>(read_u32(dib, 8));
  const std::uint16_t bit_count = read_u16(dib, 14);
  const std::uint32_t compression = read_u32(dib, 16);
  const std::uint32_t colours_used = read_u32(dib, 32);
  // The upper bound also keeps dib.size() - at from wrapping round further down, since at starts
  // at header_size.
  if (header_size < 40 || header_size > dib.size()) return fail("failed to decode image: bad icon bitmap header");
  // BI_RGB, or BI_BITFIELDS with the standard masks that 32-bit icons use.
  if (compression != 0 && !(compression == 3 && bit_count == 32)) {
    return fail("failed to decode image: compressed icon bitmaps are not supported");
  }
  // The smallest 32-bit value is refused because it cannot be negated when the height is computed.
  if (raw_width <= 0 || raw_height == 0 || raw_height == std::numeric_limits<std::int32_t>::min()) {
    return fail("failed to decode image: bad icon bitmap size");
  }
  const bool bottom_up = raw_height > 0;
  const auto width = static_cast<std::uint32_t>(raw_width);
  // A 32 x 32 icon declares a height of 64, half for the colour rows and half for the mask rows.
  const std::uint32_t height = static_cast<std::uint32_t>(bottom_up ? raw_height : -raw_height) / 2;
  if (height == 0) return fail("failed to decode image: bad icon bitmap size");
  if (auto fits = check_decoded_size(width, height); !fits) return unexpected(std::move(fits).error());
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32) {
    return fail("failed to decode image: unsupported icon bit depth " + std::to_string(bit_count));
  }

  std::size_t at = header_size;
  std::vector<std::array<std::uint8_t, 4>> palette;
  if (bit_count <= 8) {
    const std::uint32_t entries = colours_used != 0 ? colours_used : (1U << bit_count);
    // A palette may be shorter than the bit depth allows but not longer; this bound also keeps the
    // size computed next small.
    if (entries > (1U << bit_count)) return fail("failed to decode image: bad icon palette");
    if (dib.size() - at < static_cast<std::size_t>(entries) * 4)
      return fail("failed to decode image: truncated icon palette");
    // Palette entries are stored as blue, green, red and an unused byte, so they are reordered to
    // RGBA and made opaque.
    for (std::uint32_t i = 0; i < entries; ++i, at += 4) palette.push_back({dib[at + 2], dib[at + 1], dib[at], 255});
  }
  // Rounds the bits of a row up to whole 32-bit words: 17 pixels at 4 bits are 68 bits, so 3 words
  // or 12 bytes. The mask row for the same width takes 4 bytes.
  const std::size_t colour_stride = ((static_cast<std::size_t>(width) * bit_count + 31) / 32) * 4;
  const std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t colour_size = colour_stride * height;
  // Compares with the bytes that remain. The product cannot overflow, as check_decoded_size has
  // already bounded both sides.
  if (dib.size() - at < colour_size) return fail("failed to decode image: truncated icon bitmap");
  const std::span<const std::uint8_t> colours = dib.subspan(at, colour_size);
  // Some 32-bit icons leave the mask out; their alpha channel is enough.
  const bool has_mask = dib.size() - at - colour_size >= mask_stride * height;
  const std::span<const std::uint8_t> mask =
      has_mask ? dib.subspan(at + colour_size, mask_stride * height) : std::span<const std::uint8_t>();
  if (!has_mask && bit_count != 32) return fail("failed to decode image: truncated icon mask");

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t source_row = bottom_up ? height - 1 - y : y;
    const std::uint8_t* row = colours.data() + colour_stride * source_row;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* out = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      if (bit_count == 32 || bit_count == 24) {
        const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * (bit_count / 8);
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
        out[3] = bit_count == 32 ? pixel[3] : 255;
        // A single non-zero alpha makes the whole channel count. If every alpha is zero, the mask
        // pass below replaces them, or the image would be invisible.
        if (bit_count == 32 && pixel[3] != 0) any_alpha = true;
      } else {
        const std::size_t bit = static_cast<std::size_t>(x) * bit_count;
        const std::uint8_t byte = row[bit / 8];
        // The leftmost pixel sits in the highest bits: at 4 bits per pixel, x = 0 shifts by 4 and
        // x = 1 shifts by 0 within the same byte.
        const unsigned shift = 8U - bit_count - static_cast<unsigned>(bit % 8);
        const unsigned index = (byte >> shift) & ((1U << bit_count) - 1U);
        // A short palette leaves some index values without an entry, and pixels can still hold
        // them.
        if (index >= palette.size()) return fail("failed to decode image: bad icon palette index");
        std::memcpy(out, palette[index].data(), 4);
      }
    }
  }
  // The mask decides transparency unless a 32-bit entry carries its own alpha.
  if (has_mask && !(bit_count == 32 && any_alpha)) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint32_t source_row = bottom_up ? height - 1 - y : y;
      const std::uint8_t* row = mask.data() + mask_stride * source_row;
      for (std::uint32_t x = 0; x < width; ++x) {
        // A set bit means transparent, highest bit first: x = 10 reads byte 1 shifted right by 5.
        // Only the alpha byte changes, so the colour stays as decoded.
        const bool transparent = ((row[x / 8] >> (7 - x % 8)) & 1U) != 0;
        rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return Image::from_rgba(std::move(rgba), width, height);
}

// Relies on is_ico for the 6-byte header and a count above 0. Only the chosen entry is decoded; if
// it fails, no smaller one is tried.
result<Image> decode_ico(std::span<const std::uint8_t> bytes) {
  const std::uint16_t count = read_u16(bytes, 4);
  if (bytes.size() < 6 + static_cast<std::size_t>(count) * 16)
    return fail("failed to decode image: truncated icon directory");
  // The largest entry, and among equals the deepest.
  std::size_t best = count;
  std::uint64_t best_area = 0;
  std::uint16_t best_depth = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + i * 16;
    // The directory keeps each side in one byte, where 0 stands for 256.
    const std::uint32_t w = bytes[entry] == 0 ? 256 : bytes[entry];
    const std::uint32_t h = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
    const std::uint16_t depth = read_u16(bytes, entry + 6);
    const std::uint64_t area = static_cast<std::uint64_t>(w) * h;
    // While best equals count nothing has been chosen, so the first entry is taken whatever its
    // size. On a full tie the earlier entry stays.
    if (best == count || area > best_area || (area == best_area && depth > best_depth)) {
      best = i;
      best_area = area;
      best_depth = depth;
    }
  }
  const std::size_t entry = 6 + best * 16;
  const std::uint32_t size = read_u32(bytes, entry + 8);
  const std::uint32_t offset = read_u32(bytes, entry + 12);
  // The offset is tested first, because bytes.size() - offset would wrap round for an offset past
  // the end.
  if (offset > bytes.size() || size > bytes.size() - offset || size == 0) {
    return fail("failed to decode image: icon entry outside the file");
  }
  const std::span<const std::uint8_t> data = bytes.subspan(offset, size);
  // An embedded PNG goes through the size check again, since its own header may claim more than
  // the directory entry does.
  if (starts_with_png(data)) return decode_checked(data, EncodedFormat::png);
  return decode_icon_bitmap(data);
}

}  // namespace

result<Image> Image::from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > max_image_side || height > max_image_side ||
      static_cast<std::uint64_t>(width) * height > max_image_pixels) {
    return fail("invalid image size " + std::to_string(width) + "x" + std::to_string(height));
  }
  // With the sides already bounded, this product stays within 256 MiB.
  const std::size_t expected = static_cast<std::size_t>(width) * height * 4;
  if (rgba.size() != expected) {
    return fail("the RGBA data holds " + std::to_string(rgba.size()) + " bytes, but a " + std::to_string(width) + "x" +
                std::to_string(height) + " image needs " + std::to_string(expected));
  }
  return Image{std::move(rgba), width, height};
}

result<void> check_decoded_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return fail("failed to decode image: empty image");
  // The sides are tested before the product, so huge 64-bit values cannot overflow it. 16384 x
  // 4096 is exactly the limit and passes; 16384 x 4097 is refused.
  if (width > max_image_side || height > max_image_side || width * height > max_image_pixels) {
    return fail("failed to decode image: " + std::to_string(width) + "x" + std::to_string(height) + " is more than " +
                std::to_string(max_image_pixels) + " pixels");
  }
  return {};
}

result<Image> decode_image(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > max_image_bytes) {
    return fail("image data too large: more than " + std::to_string(max_image_bytes) + " bytes");
  }
  // Icons are split off first because they are a container that is unpacked here, not a format
  // handed to decode_with_system.
  if (is_ico(bytes) && !starts_with_png(bytes)) return decode_ico(bytes);
  const auto format = sniff_format(bytes);
  if (!format) return fail("failed to decode image: unknown image type");
  return decode_checked(bytes, *format);
}

}  // namespace quillbox::app::services
