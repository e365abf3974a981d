// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/resource_table.hpp"
#include "host/services/icon_pixels.hpp"
#include "host/services/image.hpp"
#include "host/services/image_service.hpp"
#include "host/services/resources_service.hpp"
#include "png_writer.hpp"
#include "services_harness.hpp"

namespace quillbox::host::services {
namespace {

using testing::encode_png;
using testing::invalid_args;
using testing::ServiceHarness;

// 3 x 2 pixels with distinct colours and alpha values.
const std::vector<std::uint8_t> sample_rgba = {
    255, 0, 0, 255,  0, 255, 0, 128,  0, 0, 255, 0,  //
    1,   2, 3, 4,    10, 20, 30, 40,  200, 100, 50, 255,
};

// Icon files and their bitmaps store integers with the low byte first.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // The shift moves up 8 bits a turn, so 40 is written as 40, 0, 0, 0.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}

// A 24-bit icon bitmap of 2 x 2: top row red and green, bottom row blue and white; the mask
// makes the top-right pixel transparent.
std::vector<std::uint8_t> bitmap_entry_2x2() {
  std::vector<std::uint8_t> dib;
  // The header gives its own length first. The fields up to the zeros take 16 bytes and the six
  // zero words 24, which makes the 40 stated here.
  put_u32(dib, 40);
  put_u32(dib, 2);
  put_u32(dib, 4);  // colour rows and mask rows
  put_u16(dib, 1);
  put_u16(dib, 24);
  for (int i = 0; i < 6; ++i) put_u32(dib, 0);
  // Colour rows, bottom-up, BGR, each padded to 8 bytes.
  const std::uint8_t bottom[] = {255, 0, 0, 255, 255, 255, 0, 0};
  // Three bytes a pixel make 6 for a row, and two zeros pad it to a multiple of 4. In BGR order 0,
  // 0, 255 is red and 0, 255, 0 is green.
  const std::uint8_t top[] = {0, 0, 255, 0, 255, 0, 0, 0};
  dib.insert(dib.end(), std::begin(bottom), std::end(bottom));
  dib.insert(dib.end(), std::begin(top), std::end(top));
  // Mask rows, bottom-up, 1 bit per pixel, padded to 4 bytes.
  const std::uint8_t mask_bottom[] = {0x00, 0, 0, 0};
  // The highest bit is the leftmost pixel, so 0x40 (binary 0100 0000) marks the second one. This
  // row is written last and is therefore the top row.
  const std::uint8_t mask_top[] = {0x40, 0, 0, 0};
  dib.insert(dib.end(), std::begin(mask_bottom), std::end(mask_bottom));
  dib.insert(dib.end(), std::begin(mask_top), std::end(mask_top));
  return dib;
}

struct IconEntry {
  std::uint8_t width;
  std::uint8_t height;
  std::uint16_t depth;
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> make_ico(const std::vector<IconEntry>& entries) {
  std::vector<std::uint8_t> out;
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint16_t>(entries.size()));
  // Image data starts after the 6-byte header and 16 bytes for each directory entry. With two
  // entries the first image is at 6 + 32 = 38, and after a 64-byte bitmap the second is at 102.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const auto& entry : entries) {
    out.push_back(entry.width);
    out.push_back(entry.height);
    out.push_back(0);
    out.push_back(0);
    put_u16(out, 1);
    put_u16(out, entry.depth);
    put_u32(out, static_cast<std::uint32_t>(entry.data.size()));
    put_u32(out, offset);
    offset += static_cast<std::uint32_t>(entry.data.size());
  }
  // The data must follow in directory order, because the offsets above were added up in that
  // order.
  for (const auto& entry : entries) out.insert(out.end(), entry.data.begin(), entry.data.end());
  return out;
}

TEST(ImageDecoding, PngKeepsEveryPixelAndAlpha) {
  auto image = decode_image(encode_png(sample_rgba, 3, 2));
  ASSERT_TRUE(image) << image.error().text;
  EXPECT_EQ(image->width, 3U);
  EXPECT_EQ(image->height, 2U);
  // The sample has a fully transparent blue pixel, so a decoder that multiplies colour by alpha or
  // clears hidden colours fails here.
  EXPECT_EQ(image->rgba, sample_rgba);
}

TEST(ImageDecoding, IconTakesTheLargestEntry) {
  const auto png = encode_png(sample_rgba, 3, 2);
  // The PNG entry claims 3 x 2 in the directory, larger than the 2 x 2 bitmap.
  auto image = decode_image(make_ico({{2, 2, 24, bitmap_entry_2x2()}, {3, 2, 32, png}}));
  ASSERT_TRUE(image) << image.error().text;
  // The larger entry is listed second, so taking simply the first one would give the bitmap's
  // pixels instead.
  EXPECT_EQ(image->rgba, sample_rgba);
}

TEST(ImageDecoding, IconBitmapUsesPaletteOrderAndMask) {
  auto image = decode_image(make_ico({{2, 2, 24, bitmap_entry_2x2()}}));
  ASSERT_TRUE(image) << image.error().text;
  ASSERT_EQ(image->width, 2U);
  const std::vector<std::uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 0,  //
                                              0, 0, 255, 255, 255, 255, 255, 255};
  // The result runs top-down in RGBA. The masked green pixel keeps its colour and gets alpha 0;
  // the others become opaque because 24-bit data carries no alpha.
  EXPECT_EQ(image->rgba, expected);
}

TEST(ImageDecoding, RejectsBrokenInput) {
  auto truncated_entry = make_ico({{2, 2, 24, bitmap_entry_2x2()}});
  // The icon is 6 + 16 + 64 = 86 bytes. Dropping 10 removes the 8 mask bytes and the padding of
  // the last colour row, while the directory still claims 64 bytes of data.
  truncated_entry.resize(truncated_entry.size() - 10);
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},
      {1, 2, 3, 4},
      truncated_entry,
      make_ico({{2, 2, 24, {0, 0, 0}}}),
  };
  for (const auto& bytes : broken) {
    // The inputs have different lengths (0, 4, 76 and 25 bytes), so the size is enough to tell
    // which one failed.
    SCOPED_TRACE(bytes.size());
    auto image = decode_image(bytes);
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().text.starts_with("failed to decode image")) << image.error().text;
  }
  EXPECT_FALSE(Image::from_rgba({1, 2, 3}, 1, 1));
  // Zero bytes would match 0 x 0 x 4, yet an image without pixels is refused as well.
  EXPECT_FALSE(Image::from_rgba({}, 0, 0));
}

class ImageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The task is finished when this returns, so the tests need not wait for another thread.
    auto inline_spawn = [](std::function<void()> task) { task(); };
    // Both services get the same tables, which is what lets the resources service close an id that
    // the image service created.
    harness.add(std::make_shared<ResourcesService>(tables));
    harness.add(std::make_shared<ImageService>(tables, inline_spawn));
  }
  std::uint32_t rid_of(const testing::Reply& reply) {
    // The ASSERT macros need a function returning void, so a failure is only recorded here and 0
    // stands in for the id.
    EXPECT_TRUE(reply.ok) << reply.error();
    return reply.ok ? reply.value.get<std::uint32_t>() : 0;
  }
  std::shared_ptr<bridge::ResourceTables> tables = std::make_shared<bridge::ResourceTables>();
  ServiceHarness harness;
};

TEST_F(ImageServiceTest, EveryWayInGivesTheSamePixels) {
  const auto png = encode_png(sample_rgba, 3, 2);
  const auto file = std::filesystem::temp_directory_path() / ("quillbox-image-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png");
  {
    // The inner scope closes the stream, and so flushes the file, before from_path reads it.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  const std::uint32_t rids[] = {
      rid_of(harness.call("plugin:image|new", {{"rgba", sample_rgba}, {"width", 3}, {"height", 2}})),
      rid_of(harness.call("plugin:image|from_bytes", {{"bytes", png}})),
      rid_of(harness.call("plugin:image|from_path", {{"path", file.string()}})),
  };
  // The file goes before the checks, so a failed assertion leaves nothing behind. It also shows
  // that the pixels were taken in when the image was made, since the size and rgba calls come
  // after the removal.
  std::filesystem::remove(file);
  for (std::uint32_t rid : rids) {
    SCOPED_TRACE(rid);
    const auto size = harness.call("plugin:image|size", {{"rid", rid}});
    ASSERT_TRUE(size.ok) << size.error();
    EXPECT_EQ(size.value, (nlohmann::json{{"width", 3}, {"height", 2}}));
    const auto rgba = harness.call("plugin:image|rgba", {{"rid", rid}});
    ASSERT_TRUE(rgba.ok);
    EXPECT_EQ(rgba.value, nlohmann::json(sample_rgba));
  }
  // Equal pixels are not shared: each call makes its own entry, and reading an image does not
  // release it.
  EXPECT_NE(rids[0], rids[1]);
  EXPECT_EQ(tables->table("main")->size(), 3U);
}

TEST_F(ImageServiceTest, CloseFreesAnyIdOnce) {
  const std::uint32_t rid = rid_of(harness.call("plugin:image|new", {{"rgba", sample_rgba}, {"width", 3}, {"height", 2}}));
  // Another web view's table does not know the id.
  EXPECT_EQ(harness.call("plugin:resources|close", {{"rid", rid}}, "other").error(),
            "Command plugin:resources|close not allowed by ACL");
  // The refused call from "other" left the entry in place, so this first close succeeds and the
  // next one finds nothing.
  EXPECT_TRUE(harness.call("plugin:resources|close", {{"rid", rid}}).ok);
  const std::string invalid = "The resource id " + std::to_string(rid) + " is invalid.";
  EXPECT_EQ(harness.call("plugin:resources|close", {{"rid", rid}}).error(), invalid);
  EXPECT_EQ(harness.call("plugin:image|size", {{"rid", rid}}).error(), invalid);
  EXPECT_EQ(tables->table("main")->size(), 0U);
}

TEST_F(ImageServiceTest, RejectsBadArgumentsAndData) {
  struct Row {
    std::string command;
    nlohmann::json payload;
    std::string error;
  };
  // The number checks sit at the edges of their types: 300 is above the u8 limit of 255, and -1 is
  // no u32. No row creates a resource and the fixture's table is new for each test, so id 77 is
  // unknown.
  const Row rows[] = {
      {"new", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, "the RGBA data holds 3 bytes, but a 1x1 image needs 4"},
      {"new", {{"rgba", {1, 2, 3, 300}}, {"width", 1}, {"height", 1}},
       invalid_args("rgba", "new", "invalid value: integer `300`, expected u8")},
      {"new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}}, invalid_args("height", "new", "command new missing required key height")},
      {"from_bytes", {{"bytes", {1, 2, 3}}}, "failed to decode image: unknown image type"},
      {"from_path", {{"path", "/nonexistent/quillbox.png"}}, "failed to read image file /nonexistent/quillbox.png: cannot open it"},
      {"size", {{"rid", 77}}, "The resource id 77 is invalid."},
      {"rgba", {{"rid", -1}}, invalid_args("rid", "rgba", "invalid value: integer `-1`, expected u32")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.payload.dump());
    const auto reply = harness.call("plugin:image|" + row.command, row.payload);
    EXPECT_FALSE(reply.ok);
    // The whole text is compared, so any change of wording in the services shows up here.
    EXPECT_EQ(reply.error(), row.error);
  }
}

TEST(IconPixels, FitsASquareKeepingTheAspect) {
  // 4 x 2: left half opaque red, right half a transparent column then opaque blue.
  const std::vector<std::uint8_t> rgba = {
      255, 0, 0, 255,  255, 0, 0, 255,  0, 0, 0, 0,  0, 0, 255, 255,  //
      255, 0, 0, 255,  255, 0, 0, 255,  0, 0, 0, 0,  0, 0, 255, 255,
  };
  const Image image = *Image::from_rgba(rgba, 4, 2);
  // Each target pixel covers a 2 x 2 block. The right block has alphas 0, 255, 0, 255, averaging
  // 127.5, rounded to 128. Its colour is weighted by alpha, so blue stays 255; a plain average
  // would darken it. The one spare row is split as 1 / 2 = 0 above, which leaves it at the bottom.
  const Image icon = fit_icon(image, 2);
  ASSERT_EQ(icon.width, 2U);
  ASSERT_EQ(icon.rgba.size(), 16U);
  // 4 x 2 becomes 2 x 1, centred: row 0 holds it, row 1 is padding.
  const std::vector<std::uint8_t> expected = {
      255, 0, 0, 255,  0, 0, 255, 128,  // the transparent pixel halves alpha but not the colour
      0,   0, 0, 0,    0, 0, 0,   0,
  };
  EXPECT_EQ(icon.rgba, expected);

  // Upscaling repeats pixels; a 1 x 1 image fills the square.
  const Image dot = *Image::from_rgba({1, 2, 3, 4}, 1, 1);
  // One pixel becomes 3 x 3, so all nine must equal the source, with no padding and no blending at
  // the edges.
  const Image big = fit_icon(dot, 3);
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::vector<std::uint8_t>(big.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4),
                                        big.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4 + 4)),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
  }
}

TEST(IconPixels, PremultipliedBgra) {
  const Image image = *Image::from_rgba({200, 100, 50, 128, 10, 20, 30, 255, 255, 255, 255, 0}, 3, 1);
  // Each colour is scaled by alpha / 255 and the order turns to blue, green, red. In the first
  // pixel 200 x 128 / 255 = 100.4 gives 100, and likewise 100 gives 50 and 50 gives 25. The opaque
  // pixel is only reordered, and alpha 0 turns white into zeros.
  EXPECT_EQ(premultiplied_bgra(image), (std::vector<std::uint8_t>{25, 50, 100, 128, 30, 20, 10, 255, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace quillbox::host::services
