// SPDX-License-Identifier: MIT
#include "app/services/image_decoder.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <string>
#include <utility>

#include "gtk/glib_owned.hpp"

namespace quillbox::app::services {
namespace {

// gdk-pixbuf's own module names. Naming the module keeps page bytes away from every other
// loader installed on the system (SVG, TIFF, XPM, ...).
const char* module_name(EncodedFormat format) {
  switch (format) {
    case EncodedFormat::png: return "png";
    case EncodedFormat::jpeg: return "jpeg";
    case EncodedFormat::gif: return "gif";
    case EncodedFormat::bmp: return "bmp";
  }
  return "";
}

std::string decode_error(const GError* error) {
  return std::string("failed to decode image: ") + (error && error->message ? error->message : "unknown error");
}

std::uint64_t side(gint length) { return length < 0 ? 0 : static_cast<std::uint64_t>(length); }

struct SizeGate {
  std::optional<quillbox::error> refused;
};

// Runs when the module has read the header and before it allocates the pixels. A size of 0 x 0
// tells the module to allocate nothing and stop.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* gate = static_cast<SizeGate*>(data);
  auto fits = check_decoded_size(side(width), side(height));
  if (fits) return;
  gate->refused = std::move(fits).error();
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

result<Image> to_rgba(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (auto fits = check_decoded_size(side(width), side(height)); !fits) {
    return unexpected(std::move(fits).error());
  }
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      channels != (alpha ? 4 : 3)) {
    return fail("failed to decode image: unexpected pixel layout");
  }
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const gsize length = gdk_pixbuf_get_byte_length(pixbuf);
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // The last row need not be padded to the stride.
  if (length < stride * (h - 1) + w * static_cast<std::size_t>(channels))
    return fail("failed to decode image: truncated pixels");
  std::vector<std::uint8_t> rgba(w * h * 4);
  for (std::size_t y = 0; y < h; ++y) {
    const guint8* row = pixels + y * stride;
    std::uint8_t* out = rgba.data() + y * w * 4;
    for (std::size_t x = 0; x < w; ++x, row += channels, out += 4) {
      out[0] = row[0];
      out[1] = row[1];
      out[2] = row[2];
      out[3] = alpha ? row[3] : 255;
    }
  }
  return Image::from_rgba(std::move(rgba), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace

result<Image> decode_with_system(std::span<const std::uint8_t> bytes, EncodedFormat format) {
  if (bytes.size() > max_image_bytes) {
    return fail("image data too large: more than " + std::to_string(max_image_bytes) + " bytes");
  }
  glib::error error;
  const glib::object<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(module_name(format), glib::out(error)));
  if (!loader) return fail(decode_error(error.get()));
  SizeGate gate;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &gate);

  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), glib::out(error));
  // Closing is due even after a failed write; its own complaint then adds nothing.
  const bool closed = written ? gdk_pixbuf_loader_close(loader.get(), glib::out(error))
                              : gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (gate.refused) return unexpected(*gate.refused);
  if (!written || !closed) return fail(decode_error(error.get()));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!pixbuf) return fail("failed to decode image: no image in the data");
  return to_rgba(pixbuf);
}

}  // namespace quillbox::app::services
