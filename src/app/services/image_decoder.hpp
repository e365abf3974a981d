// SPDX-License-Identifier: MIT
#pragma once
// The system's own image decoders (gdk-pixbuf, WIC): page bytes never reach a decoder that
// the program carries itself. One implementation per system.

#include <cstdint>
#include <span>

#include "base/result.hpp"
#include "app/services/image.hpp"

namespace quillbox::app::services {

enum class EncodedFormat { png, jpeg, gif, bmp };

// Decodes `bytes` as exactly `format` (no other decoder of the system is tried) into RGBA,
// taking the first frame of an animation. The declared size passes check_decoded_size before
// any pixel buffer is allocated. Fails with "failed to decode image: " + the decoder's reason.
// Thread: any.
result<Image> decode_with_system(std::span<const std::uint8_t> bytes, EncodedFormat format);

}  // namespace quillbox::app::services
