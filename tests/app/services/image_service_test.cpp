// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_scopes.hpp"
#include "bridge/resource_table.hpp"
#include "app/services/icon_pixels.hpp"
#include "app/services/image.hpp"
#include "app/services/image_decoder.hpp"
#include "app/services/image_service.hpp"
#include "app/services/resources_service.hpp"
#include "png_writer.hpp"
#include "services_harness.hpp"

namespace quillbox::app::services {
namespace {

using testing::encode_png;
using testing::forge_png;
using testing::invalid_args;
using testing::ServiceHarness;

// 3 x 2 pixels with distinct colours and alpha values.
const std::vector<std::uint8_t> sample_rgba = {
    255, 0, 0, 255, 0,  255, 0,  128, 0,   0,   255, 0,  //
    1,   2, 3, 4,   10, 20,  30, 40,  200, 100, 50,  255,
};

// Writes the low byte first, as icon and bitmap files require: 24 becomes 0x18, 0x00.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Also low byte first: 40 becomes 0x28 followed by three zero bytes.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}

// A 24-bit icon bitmap of 2 x 2: top row red and green, bottom row blue and white; the mask
// makes the top-right pixel transparent.
std::vector<std::uint8_t> bitmap_entry_2x2() {
  std::vector<std::uint8_t> dib;
  // The header states its own length of 40 bytes: the fields up to the bit depth take 16, and the
  // six zero fields below take the other 24.
  put_u32(dib, 40);
  put_u32(dib, 2);
  put_u32(dib, 4);  // colour rows and mask rows
  put_u16(dib, 1);
  put_u16(dib, 24);
  for (int i = 0; i < 6; ++i) put_u32(dib, 0);
  // Colour rows, bottom-up, BGR, each padded to 8 bytes.
  const std::uint8_t bottom[] = {255, 0, 0, 255, 255, 255, 0, 0};
  // Two pixels of three bytes make 6, so two zero bytes pad the row to a multiple of four.
  const std::uint8_t top[] = {0, 0, 255, 0, 255, 0, 0, 0};
  // The bottom row goes first because the positive height in the header means that rows are stored
  // upwards.
  dib.insert(dib.end(), std::begin(bottom), std::end(bottom));
  dib.insert(dib.end(), std::begin(top), std::end(top));
  // Mask rows, bottom-up, 1 bit per pixel, padded to 4 bytes.
  const std::uint8_t mask_bottom[] = {0x00, 0, 0, 0};
  // The highest bit is the leftmost pixel, so 0x40 sets the second one. A set bit means
  // transparent.
  const std::uint8_t mask_top[] = {0x40, 0, 0, 0};
  dib.insert(dib.end(), std::begin(mask_bottom), std::end(mask_bottom));
  dib.insert(dib.end(), std::begin(mask_top), std::end(mask_top));
  return dib;
}

// One image of an icon file. The size and depth are copied into the directory unchecked, so a test
// can let them disagree with the data.
struct IconEntry {
  std::uint8_t width;
  std::uint8_t height;
  std::uint16_t depth;
  std::vector<std::uint8_t> data;
};

// Lays out an icon file: a 6-byte header, one 16-byte directory entry per image, then the image
// data in the same order as the entries.
std::vector<std::uint8_t> make_ico(const std::vector<IconEntry>& entries) {
  std::vector<std::uint8_t> out;
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint16_t>(entries.size()));
  // The first image starts right behind the directory; with two entries that is 6 + 32 = 38.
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
    // Each image follows the previous one without a gap, so the next offset grows by exactly this
    // image's size.
    offset += static_cast<std::uint32_t>(entry.data.size());
  }
  // Needs a loop of its own, since the whole directory comes before the first image byte.
  for (const auto& entry : entries) out.insert(out.end(), entry.data.begin(), entry.data.end());
  return out;
}

TEST(ImageDecoding, PngKeepsEveryPixelAndAlpha) {
  auto image = decode_image(encode_png(sample_rgba, 3, 2));
  ASSERT_TRUE(image) << image.error().text;
  EXPECT_EQ(image->width, 3U);
  EXPECT_EQ(image->height, 2U);
  // The third pixel is blue with alpha 0. Had the decoder passed through premultiplied pixels, its
  // colour would be lost and this comparison would fail.
  EXPECT_EQ(image->rgba, sample_rgba);
}

// The larger image stands second, so a decoder that simply took the first entry would return the
// bitmap and fail.
TEST(ImageDecoding, IconTakesTheLargestEntry) {
  const auto png = encode_png(sample_rgba, 3, 2);
  // The PNG entry claims 3 x 2 in the directory, larger than the 2 x 2 bitmap.
  auto image = decode_image(make_ico({{2, 2, 24, bitmap_entry_2x2()}, {3, 2, 32, png}}));
  ASSERT_TRUE(image) << image.error().text;
  EXPECT_EQ(image->rgba, sample_rgba);
}

TEST(ImageDecoding, IconBitmapUsesPaletteOrderAndMask) {
  auto image = decode_image(make_ico({{2, 2, 24, bitmap_entry_2x2()}}));
  ASSERT_TRUE(image) << image.error().text;
  ASSERT_EQ(image->width, 2U);
  // The rows come out top first and as RGBA. The masked pixel keeps its green and only its alpha
  // becomes 0, while the unmasked pixels get 255.
  const std::vector<std::uint8_t> expected = {255, 0, 0,   255, 0,   255, 0,   0,  //
                                              0,   0, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(image->rgba, expected);
}

TEST(ImageDecoding, RejectsBrokenInput) {
  auto truncated_entry = make_ico({{2, 2, 24, bitmap_entry_2x2()}});
  // The entry holds 40 header, 16 colour and 8 mask bytes, 64 in all. Cutting 10 removes the mask
  // and the padding of the last colour row, while the directory still claims 64.
  truncated_entry.resize(truncated_entry.size() - 10);
  const auto png = encode_png(sample_rgba, 3, 2);
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},
      {1, 2, 3, 4},
      truncated_entry,
      make_ico({{2, 2, 24, {0, 0, 0}}}),
      // Each format's signature over garbage, and cut-off data.
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3, 4, 5, 6, 7, 8},
      {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 9, 9, 9},
      {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0},
      {'B', 'M', 1, 2, 3},
      std::vector<std::uint8_t>(png.begin(), png.begin() + 40),
      make_ico({{3, 2, 32, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0}}}),
  };
  for (const auto& bytes : broken) {
    SCOPED_TRACE(bytes.size());
    auto image = decode_image(bytes);
    ASSERT_FALSE(image);
    // Only the start of the text is compared, because the rest depends on which step gave up.
    EXPECT_TRUE(image.error().text.starts_with("failed to decode image")) << image.error().text;
  }
  // A 1 x 1 image needs four bytes, so three are refused.
  EXPECT_FALSE(Image::from_rgba({1, 2, 3}, 1, 1));
  // Zero bytes would match 0 x 0 x 4, yet an image without pixels is refused as well.
  EXPECT_FALSE(Image::from_rgba({}, 0, 0));
}

// A 24-bit bottom-up BMP whose header claims `width` x `height`; the pixel rows hold
// `rows` (BGR, padded), which may be far fewer than the header claims.
std::vector<std::uint8_t> make_bmp(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& rows) {
  std::vector<std::uint8_t> out = {'B', 'M'};
  // The file size is 14 bytes of file header, 40 of bitmap header and the rows. The pixel offset
  // written below is the same 14 + 40 = 54.
  put_u32(out, static_cast<std::uint32_t>(54 + rows.size()));
  put_u32(out, 0);
  put_u32(out, 54);
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(width));
  // The cast keeps the bit pattern of a negative height, which in this format means that the rows
  // are stored top-down.
  put_u32(out, static_cast<std::uint32_t>(height));
  put_u16(out, 1);
  put_u16(out, 24);
  for (int i = 0; i < 6; ++i) put_u32(out, 0);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

// Takes the length from the view, so text with embedded zero bytes survives if the caller gives
// its length explicitly.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ImageDecoding, EachAcceptedFormatThroughTheSystemDecoder) {
  // 1 x 1 GIF: a two-colour table (red, black) and one pixel of colour 0.
  const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0,    0, 0,  0,
                                         0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, ';'};
  // 2 x 1 BMP: blue then green, one row padded to 8 bytes.
  const auto bmp = make_bmp(2, 1, {255, 0, 0, 0, 255, 0, 0, 0});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t width;
    std::vector<std::uint8_t> rgba;
  };
  // GIF and BMP pixels here carry no alpha and must come out opaque. The BMP row is stored as BGR,
  // so its bytes 255, 0, 0 are expected as 0, 0, 255 plus alpha 255.
  const Case cases[] = {
      {"png", encode_png(sample_rgba, 3, 2), 3, sample_rgba},
      {"gif", gif, 1, {255, 0, 0, 255}},
      {"bmp", bmp, 2, {0, 0, 255, 255, 0, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = decode_image(c.bytes);
    ASSERT_TRUE(image) << image.error().text;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->rgba, c.rgba);
  }
}

TEST(ImageDecoding, DeclaredSizesBeyondTheCapAreRefusedBeforeThePixels) {
  // The headers claim gigabytes of pixels over a few bytes of data. A decoder that allocated
  // first would fail later, on the missing data, with its own text; the cap's text shows the
  // refusal came from the header alone.
  const std::vector<std::uint8_t> row(4 * 4, 0x7f);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string size;
  };
  // The sizes reach beyond what 32-bit arithmetic holds: 65535 x 65535 pixels still fit, but four
  // bytes for each do not. The BMP with height -8000 is reported as 8000, so the sign must be gone
  // before the size is checked.
  const Case cases[] = {
      {"png 16384 square", forge_png(row, 16384, 16384, 4), "16384x16384"},
      {"png 9000 x 8000", forge_png(row, 9000, 8000, 4), "9000x8000"},
      {"png 100000 wide", forge_png(row, 100000, 1, 4), "100000x1"},
      {"bmp 16000 square", make_bmp(16000, 16000, std::vector<std::uint8_t>(64, 1)), "16000x16000"},
      {"bmp 9000 x 8000 top-down", make_bmp(9000, -8000, std::vector<std::uint8_t>(64, 1)), "9000x8000"},
      {"gif 65535 square",
       {'G', 'I', 'F', '8',  '9',  'a',  0xff, 0xff, 0xff, 0xff, 0,    0,    0, ',', 0,
        0,   0,   0,   0xff, 0xff, 0xff, 0xff, 0,    2,    2,    0x44, 0x01, 0, ';'},
       "65535x65535"},
      {"jpeg 65000 x 60000",
       {0xFF, 0xD8, 0xFF, 0xE0, 0,    4,    0, 0, 0xFF, 0xFF, 0xC0, 0,
        11,   8,    0xEA, 0x60, 0xFD, 0xE8, 1, 1, 0x11, 0,    0xFF, 0xD9},
       "65000x60000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = decode_image(c.bytes);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().text,
              "failed to decode image: " + c.size + " is more than " + std::to_string(max_image_pixels) + " pixels");
  }
}

#ifndef _WIN32
// The header is also read before any decoder sees the bytes; this is the second gate, inside
// gdk-pixbuf, for whatever a header read might miss. (WIC decoders read lazily on Windows.)
TEST(ImageDecoding, SystemDecoderStopsAtTheDeclaredSize) {
  const std::vector<std::uint8_t> row(4 * 4, 0x7f);
  // Calls the system decoder directly, past the header check in decode_image, so the refusal has
  // to come from the decoder's own size check.
  auto image = decode_with_system(forge_png(row, 16384, 16384, 4), EncodedFormat::png);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().text,
            "failed to decode image: 16384x16384 is more than " + std::to_string(max_image_pixels) + " pixels");
}
#endif

TEST(ImageDecoding, OversizedInputIsRefusedUnread) {
  std::vector<std::uint8_t> bytes = encode_png(sample_rgba, 3, 2);
  // Appends zero bytes to a valid PNG until it is one byte over the limit, so the length is the
  // only ground for refusal.
  bytes.resize(max_image_bytes + 1);
  auto image = decode_image(bytes);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().text, "image data too large: more than " + std::to_string(max_image_bytes) + " bytes");
}

TEST(ImageDecoding, OnlyTheKnownFormatsReachADecoder) {
  // The system has decoders for these too; page bytes must not reach them.
  const std::vector<std::vector<std::uint8_t>> others = {
      bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>"),
      bytes_of("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
      bytes_of(std::string_view("II*\0\x08\0\0\0", 8)),  // TIFF
      bytes_of("/* XPM */\nstatic char * x[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n"),
      bytes_of(std::string_view("P6\n1 1\n255\n\xff\0\0", 14)),  // PNM
  };
  for (const auto& bytes : others) {
    // The label is at most eight bytes; the minimum keeps the end iterator inside shorter inputs.
    SCOPED_TRACE(std::string(bytes.begin(),
                             bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(8, bytes.size()))));
    auto image = decode_image(bytes);
    ASSERT_FALSE(image);
    // The exact text shows that the type check refused the bytes, since a decoder's failure would
    // be worded differently.
    EXPECT_EQ(image.error().text, "failed to decode image: unknown image type");
  }
}

// Opens in binary mode, because text mode on Windows would alter line-feed bytes inside the image.
// The parent folder must already exist, and a failed write is not reported.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test its own temporary folder and a harness with the image and resource services.
// Tests decide which paths may be read by admitting them to scopes, which the image service
// shares.
class ImageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests that run side by side in separate processes out of each other's
    // folders.
    root = std::filesystem::temp_directory_path() /
           ("quillbox-image-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Clears what an interrupted earlier run may have left under the same name.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "downloads");
    // Runs the task at once on the calling thread, so the reply is there when harness.call
    // returns.
    auto inline_spawn = [](std::function<void()> task) { task(); };
    // Both services get the same tables, which is what lets a close command free an image.
    harness.add(std::make_shared<ResourcesService>(tables));
    // The service holds the same scopes object as the fixture, so paths admitted later, inside a
    // test, take effect. The download folder is asked for through a function that owns its copy of
    // the path.
    harness.add(std::make_shared<ImageService>(
        tables, inline_spawn,
        ReadScope{.files = scopes,
                  .download_folder = [downloads = (root / "downloads").string()] { return downloads; }}));
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string at(const std::string& relative) const { return (root / relative).string(); }
  // Turns success into the word "ok", so tables of cases can compare one string for either
  // outcome.
  std::string from_path_error(const std::string& path) {
    const auto reply = harness.call("plugin:image|from_path", {{"path", path}});
    return reply.ok ? std::string("ok") : reply.error();
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // it returns 0 instead of reading a missing value.
  std::uint32_t rid_of(const testing::Reply& reply) {
    EXPECT_TRUE(reply.ok) << reply.error();
    return reply.ok ? reply.value.get<std::uint32_t>() : 0;
  }
  std::shared_ptr<bridge::ResourceTables> tables = std::make_shared<bridge::ResourceTables>();
  std::shared_ptr<base::FileScopes> scopes = std::make_shared<base::FileScopes>();
  std::filesystem::path root;
  ServiceHarness harness;
};

// Raw pixels, encoded bytes and a file path must all end as the same stored image.
TEST_F(ImageServiceTest, EveryWayInGivesTheSamePixels) {
  const auto png = encode_png(sample_rgba, 3, 2);
  const auto file = root / "dropped.png";
  write_file(file, png);
  const std::string dropped[] = {file.string()};
  // Without this from_path would refuse the file, since it lies outside the download folder.
  scopes->admit(dropped);
  const std::uint32_t rids[] = {
      rid_of(harness.call("plugin:image|new", {{"rgba", sample_rgba}, {"width", 3}, {"height", 2}})),
      rid_of(harness.call("plugin:image|from_bytes", {{"bytes", png}})),
      rid_of(harness.call("plugin:image|from_path", {{"path", file.string()}})),
  };
  // The file is gone before the pixels are asked for, so they must come from the resource table
  // and not from a second read.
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
  EXPECT_NE(rids[0], rids[1]);
  // Each way in created its own resource, even though the pixels are equal.
  EXPECT_EQ(tables->table("main")->size(), 3U);
}

TEST_F(ImageServiceTest, CloseFreesAnyIdOnce) {
  const std::uint32_t rid =
      rid_of(harness.call("plugin:image|new", {{"rgba", sample_rgba}, {"width", 3}, {"height", 2}}));
  // Another web view's table does not know the id.
  EXPECT_EQ(harness.call("plugin:resources|close", {{"rid", rid}}, "other").error(),
            "Command plugin:resources|close not allowed by ACL");
  // The refused call from the other web view left the image in place, so this first close by its
  // owner still succeeds.
  EXPECT_TRUE(harness.call("plugin:resources|close", {{"rid", rid}}).ok);
  // A second close and any later use report the same error, since both look up the id in the table
  // first.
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
  // Two kinds of error occur here. Values of the wrong type or missing keys are worded by
  // invalid_args, because they fail while the arguments are parsed. The others parse well and fail
  // in the command: three bytes are a valid list but 1 x 1 x 4 needs four. The path that does not
  // exist is reported as outside the scopes, so a page does not learn whether such a file exists.
  const Row rows[] = {
      {"new",
       {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
       "the RGBA data holds 3 bytes, but a 1x1 image needs 4"},
      {"new",
       {{"rgba", {1, 2, 3, 300}}, {"width", 1}, {"height", 1}},
       invalid_args("rgba", "new", "invalid value: integer `300`, expected u8")},
      {"new",
       {{"rgba", {1, 2, 3, 4}}, {"width", 1}},
       invalid_args("height", "new", "command new missing required key height")},
      {"from_bytes", {{"bytes", {1, 2, 3}}}, "failed to decode image: unknown image type"},
      {"from_path",
       {{"path", "/nonexistent/quillbox.png"}},
       "failed to read image file /nonexistent/quillbox.png: outside the dropped files and the download folder"},
      {"size", {{"rid", 77}}, "The resource id 77 is invalid."},
      {"rgba", {{"rid", -1}}, invalid_args("rid", "rgba", "invalid value: integer `-1`, expected u32")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.payload.dump());
    const auto reply = harness.call("plugin:image|" + row.command, row.payload);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error(), row.error);
  }
}

// Files inside and outside the admitted paths all hold the same valid PNG, so a refusal can only
// come from the path.
TEST_F(ImageServiceTest, FromPathReadsOnlyDroppedFilesAndDownloads) {
  const auto png = encode_png(sample_rgba, 3, 2);
  std::filesystem::create_directories(root / "dropped folder" / "inner");
  for (const char* name :
       {"dropped.png", "other.png", "dropped folder/inner/a.png", "downloads/d.png", "dropped folder-2.png"}) {
    write_file(root / name, png);
  }
  // One admitted entry is a file and the other a folder with a trailing slash; the folder must
  // cover files at any depth below it.
  const std::string dropped[] = {at("dropped.png"), at("dropped folder") + "/"};
  scopes->admit(dropped);

  const std::string outside = ": outside the dropped files and the download folder";
  struct Case {
    std::string path;
    std::string expected;  // "ok" or the error
  };
  // Dots are resolved before the path is compared: "dropped folder/inner/../inner/./a.png" stays
  // inside and is read, while "dropped folder/../other.png" leads out and is refused. The messages
  // repeat the path as it was given. The missing file passes the scope check and fails only when
  // it is opened.
  const Case cases[] = {
      {at("dropped.png"), "ok"},
      {at("dropped folder/inner/a.png"), "ok"},
      {at("dropped folder/inner/../inner/./a.png"), "ok"},
      {at("downloads/d.png"), "ok"},
      {at("other.png"), "failed to read image file " + at("other.png") + outside},
      // A dropped folder does not admit its neighbours, whatever their names start with.
      {at("dropped folder-2.png"), "failed to read image file " + at("dropped folder-2.png") + outside},
      {at("dropped folder/../other.png"), "failed to read image file " + at("dropped folder/../other.png") + outside},
      {at("dropped.png/../other.png"), "failed to read image file " + at("dropped.png/../other.png") + outside},
      {at("downloads/../other.png"), "failed to read image file " + at("downloads/../other.png") + outside},
      {at("dropped folder/inner/missing.png"),
       "failed to read image file " + at("dropped folder/inner/missing.png") + ": cannot open it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(from_path_error(c.path), c.expected);
  }
}

TEST_F(ImageServiceTest, DeviceAndNetworkPathsAreRefusedFromTheirText) {
  // Files that really carry these names sit in an admitted working folder: were the text handed
  // to the system, they would be read.
  const auto png = encode_png(sample_rgba, 3, 2);
  // Admits the whole test folder, so the refusals below cannot be blamed on the scope.
  const std::string dropped[] = {root.string()};
  scopes->admit(dropped);
  const std::vector<std::string> paths = {
      "\\\\server\\share\\x.png",
      "\\\\?\\C:\\x",
      "\\\\.\\pipe\\x",
      "//server/share/x.png",
      "\\??\\C:\\x",
      "/\\server\\share\\x.png",
#ifdef _WIN32
      // Device names that every folder holds on Windows.
      "nul",
      root.string() + "\\COM1.png",
      root.string() + "\\con .txt",
#endif
  };
#ifndef _WIN32
  for (const std::string& path : paths) {
    // On these systems a backslash is an ordinary character in a file name, so such files can be
    // created. Names starting with a slash are absolute and are left out.
    if (path.front() != '/') write_file(root / path, png);
  }
#endif
  const auto cwd = std::filesystem::current_path();
  // Relative names are looked up in the working folder, so it has to be the one that holds the
  // files.
  std::filesystem::current_path(root);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(from_path_error(path), "failed to read image file " + path + ": not a local file");
  }
  // The working folder belongs to the whole process, and TearDown deletes root, so it must be put
  // back first. The loop uses EXPECT, which lets the test reach this line after a failure.
  std::filesystem::current_path(cwd);
}

TEST_F(ImageServiceTest, OversizedFilesAreRefusedUnread) {
  std::filesystem::create_directories(root / "dropped");
  const auto big = root / "dropped" / "big.png";
  // The file starts as a valid PNG in an admitted folder, which leaves its size as the only reason
  // to refuse it.
  write_file(big, encode_png(sample_rgba, 3, 2));
  std::filesystem::resize_file(big, max_image_bytes + 1);  // sparse: nothing of it is written
  const std::string dropped[] = {at("dropped")};
  scopes->admit(dropped);
  EXPECT_EQ(from_path_error(big.string()), "failed to read image file " + big.string() + ": larger than " +
                                               std::to_string(max_image_bytes) + " bytes");
}

#ifndef _WIN32
// The scope check has to follow links: what counts is where the target lies, not where the link
// stands.
TEST_F(ImageServiceTest, LinksThatLeaveADroppedFolderAreRefused) {
  std::filesystem::create_directories(root / "dropped");
  write_file(root / "secret.png", encode_png(sample_rgba, 3, 2));
  write_file(root / "dropped" / "inside.png", encode_png(sample_rgba, 3, 2));
  std::filesystem::create_symlink(root / "secret.png", root / "dropped" / "escape.png");
  // A link to a folder above: "dropped/up/secret.png" begins with the admitted folder but leads to
  // root/secret.png.
  std::filesystem::create_directory_symlink(root, root / "dropped" / "up");
  std::filesystem::create_symlink(root / "dropped" / "inside.png", root / "dropped" / "stays.png");
  const std::string dropped[] = {at("dropped")};
  scopes->admit(dropped);
  const std::string outside = ": outside the dropped files and the download folder";
  EXPECT_EQ(from_path_error(at("dropped/escape.png")),
            "failed to read image file " + at("dropped/escape.png") + outside);
  EXPECT_EQ(from_path_error(at("dropped/up/secret.png")),
            "failed to read image file " + at("dropped/up/secret.png") + outside);
  // Links are not refused as such; this one points to a file inside the same admitted folder.
  EXPECT_EQ(from_path_error(at("dropped/stays.png")), "ok");
}

TEST_F(ImageServiceTest, PipesAndDevicesAnswerAtOnce) {
  std::filesystem::create_directories(root / "dropped");
  ASSERT_EQ(::mkfifo((root / "dropped" / "pipe.png").c_str(), 0600), 0);
  // The pipe's folder and both devices are admitted, so only the file type can cause the refusal.
  const std::string dropped[] = {at("dropped"), "/dev/zero", "/dev/tty"};
  scopes->admit(dropped);
  // Opening the pipe would wait for a writer that never comes: the alarm ends a hung run.
  ::alarm(30);
  EXPECT_EQ(from_path_error(at("dropped/pipe.png")),
            "failed to read image file " + at("dropped/pipe.png") + ": not a regular file");
  EXPECT_EQ(from_path_error("/dev/zero"), "failed to read image file /dev/zero: not a regular file");
  EXPECT_EQ(from_path_error("/dev/tty"), "failed to read image file /dev/tty: not a regular file");
  ::alarm(0);
}
#endif

TEST(IconPixels, FitsASquareKeepingTheAspect) {
  // 4 x 2: left half opaque red, right half a transparent column then opaque blue.
  const std::vector<std::uint8_t> rgba = {
      255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255,  //
      255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255,
  };
  // Dereferencing without a check is fine for this fixed input: 4 x 2 x 4 = 32 bytes are given.
  const Image image = *Image::from_rgba(rgba, 4, 2);
  // Each result pixel averages a 2 x 2 block, with colours weighted by alpha. In the right block
  // alpha is (0 + 255 + 0 + 255) / 4 = 127.5, rounded to 128, and blue stays 255 because the
  // transparent pixels have no weight.
  const Image icon = fit_icon(image, 2);
  ASSERT_EQ(icon.width, 2U);
  ASSERT_EQ(icon.rgba.size(), 16U);
  // 4 x 2 becomes 2 x 1, centred: row 0 holds it, row 1 is padding.
  const std::vector<std::uint8_t> expected = {
      255, 0, 0, 255, 0, 0, 255, 128,  // the transparent pixel halves alpha but not the colour
      0,   0, 0, 0,   0, 0, 0,   0,
  };
  EXPECT_EQ(icon.rgba, expected);

  // Upscaling repeats pixels; a 1 x 1 image fills the square.
  const Image dot = *Image::from_rgba({1, 2, 3, 4}, 1, 1);
  const Image big = fit_icon(dot, 3);
  // Nine pixels of four bytes each; every one must equal the single source pixel, including its
  // alpha of 4.
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::vector<std::uint8_t>(big.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4),
                                        big.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4 + 4)),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
  }
}

// Colours are scaled by alpha / 255 and reordered to blue, green, red, alpha. For the first pixel,
// 200 x 128 / 255 is about 100.4 and gives 100, and likewise 100 gives 50 and 50 gives 25. The
// opaque pixel is only reordered, and the fully transparent white one becomes four zeros.
TEST(IconPixels, PremultipliedBgra) {
  const Image image = *Image::from_rgba({200, 100, 50, 128, 10, 20, 30, 255, 255, 255, 255, 0}, 3, 1);
  EXPECT_EQ(premultiplied_bgra(image), (std::vector<std::uint8_t>{25, 50, 100, 128, 30, 20, 10, 255, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace quillbox::app::services
