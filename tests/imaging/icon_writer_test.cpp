/*
 * Encodes GDI icons with EncodeIconFile and checks the resulting .ico bytes against layouts worked
 * out by hand. Encode runs the writer into a memory stream, and Slice cuts that result into
 * directory, header, colour table, colour rows and mask rows. One test sends the bytes back
 * through TIcon to compare pixels. Others count live GDI objects around a call and require a
 * refused icon to leave the stream empty.
 */
#include "imaging/icon_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/byte_order.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "platform/gdi/testing.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using gdi::testing::Kind;
using gdi::testing::LiveObjects;

constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);
constexpr gdi::COLORREF kWhite = gdi::RGB(255, 255, 255);
constexpr gdi::COLORREF kBlack = gdi::RGB(0, 0, 0);
constexpr gdi::COLORREF kGrey = gdi::RGB(200, 200, 200);

// Quadrants red | white over black | grey; the black quadrant is transparent.
gdi::COLORREF Quadrant(int x, int y) {
  if (y < 16) return x < 16 ? kRed : kWhite;
  return x < 16 ? kBlack : kGrey;
}
bool BlackIsTransparent(int x, int y) { return x < 16 && y >= 16; }

Bytes Encode(gdi::HICON icon) {
  imaging::TMemoryStream out;
  imaging::EncodeIconFile(out, icon);
  return StreamBytes(out);
}

// Nothing here checks the range, so at + count must not pass the end; the caller asserts the file
// size first.
Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

TEST(EncodeIconFileTest, ThirtyTwoPixelIconIsTheSixteenColorLayout) {
  const imaging::OwnedIcon icon = MakeIcon(32, 32, Quadrant, BlackIsTransparent);
  const Bytes file = Encode(icon.get());
  // 22 directory, 40 header, 64 colour table, 512 colour and 128 mask bytes make 766.
  ASSERT_EQ(file.size(), 766u);

  // The size field holds 766 - 22 = 744, or 0x2E8, stored low byte first as E8 02; the final 22 is
  // where the data starts.
  EXPECT_EQ(Slice(file, 0, 22), (Bytes{0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 0, 0, 0, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0}));
  const Bytes header = Slice(file, 22, 40);
  Bytes expected_header;
  // The header's height counts colour and mask rows together, so 32 rows give 64.
  for (std::uint32_t v : {40u, 32u, 64u}) platform::AppendLE32(expected_header, v);
  platform::AppendLE16(expected_header, 1);
  platform::AppendLE16(expected_header, 4);
  for (std::uint32_t v : {0u, 512u, 0u, 0u, 16u, 0u}) platform::AppendLE32(expected_header, v);
  EXPECT_EQ(header, expected_header);

  Bytes table;
  for (gdi::COLORREF c : kDeviceColors) table.insert(table.end(), {gdi::GetBValue(c), gdi::GetGValue(c), gdi::GetRValue(c), 0});
  EXPECT_EQ(Slice(file, 62, 64), table);

  // Bottom row first: the black and grey half comes first; red is 9, white 15, (200,200,200) is
  // nearest silver, 8.
  Bytes colors;
  for (int row = 0; row < 32; ++row) {
    const bool bottom_half = row < 16;
    colors.insert(colors.end(), 8, bottom_half ? 0x00 : 0x99);
    colors.insert(colors.end(), 8, bottom_half ? 0x88 : 0xFF);
  }
  EXPECT_EQ(Slice(file, 126, 512), colors);

  // A set bit means transparent, so the lower rows, written first, have their left 16 pixels set
  // as FF FF.
  Bytes mask;
  for (int row = 0; row < 32; ++row) mask.insert(mask.end(), {Bytes::value_type(row < 16 ? 0xFF : 0), Bytes::value_type(row < 16 ? 0xFF : 0), 0, 0});
  EXPECT_EQ(Slice(file, 638, 128), mask);
}

// Rows are padded to 4 bytes: 33 pixels need 132 bits at 4 bits each, 17 bytes padded to 20, and
// 33 mask bits need 5 bytes padded to 8. A directory byte cannot hold 256, so that size is stored
// as 0.
TEST(EncodeIconFileTest, DirectoryBytesFollowTheSize) {
  struct Case {
    int width, height;
    std::uint8_t width_byte, height_byte;
    std::uint32_t data_size;
  };
  // Data: 104 bytes of header and table, 4-bit rows, 1-bit rows.
  for (const Case& c : std::vector<Case>{{48, 48, 48, 48, 104 + 24 * 48 + 8 * 48},
                                         {256, 256, 0, 0, 104 + 128 * 256 + 32 * 256},
                                         {16, 24, 16, 24, 104 + 8 * 24 + 4 * 24},
                                         {33, 1, 33, 1, 104 + 20 + 8}}) {
    const imaging::OwnedIcon icon = SolidIcon(c.width, c.height, kRed);
    const Bytes file = Encode(icon.get());
    ASSERT_EQ(file.size(), 22 + c.data_size) << c.width;
    EXPECT_EQ(file[6], c.width_byte);
    EXPECT_EQ(file[7], c.height_byte);
    EXPECT_EQ(platform::LoadLE32(file, 14), c.data_size);
    EXPECT_EQ(platform::LoadLE32(file, 26), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(platform::LoadLE32(file, 30), static_cast<std::uint32_t>(2 * c.height));
  }
}

TEST(EncodeIconFileTest, WrittenFileDecodesToTheNearestDeviceColors) {
  const imaging::OwnedIcon icon = MakeIcon(32, 32, Quadrant, BlackIsTransparent);
  imaging::TIcon decoded;
  Read(decoded, Encode(icon.get()));
  const IconPixels pixels = ReadIcon(decoded.IconHandle());
  ASSERT_EQ(pixels.width, 32);
  EXPECT_EQ(pixels.At(0, 0), kRed);
  EXPECT_EQ(pixels.At(31, 0), kWhite);
  EXPECT_EQ(pixels.At(0, 31), kBlack);
  EXPECT_EQ(pixels.At(31, 31), gdi::RGB(192, 192, 192));
  // These points lie on both sides of the mask's corner, so a shift by one pixel would show.
  EXPECT_TRUE(pixels.Transparent(15, 16));
  EXPECT_FALSE(pixels.Transparent(16, 16));
  EXPECT_FALSE(pixels.Transparent(15, 15));
}

TEST(EncodeIconFileTest, FreesWhatItAsksThePlatformFor) {
  const imaging::OwnedIcon icon = SolidIcon(32, 32, kRed);
  // Counted after the icon exists, so only objects left over by the encoding can change the
  // number.
  const std::size_t before = LiveObjects();
  Encode(icon.get());
  EXPECT_EQ(LiveObjects(), before);
}

TEST(EncodeIconFileTest, FailuresWriteNothing) {
  imaging::OwnedIcon destroyed = SolidIcon(8, 8, kRed);
  const gdi::HICON stale = destroyed.get();
  destroyed.reset();
  for (gdi::HICON bad : {gdi::HICON{}, stale}) {
    imaging::TMemoryStream out;
    try {
      imaging::EncodeIconFile(out, bad);
      FAIL() << "no error";
    } catch (const imaging::EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Icon image is not valid");
    }
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST(EncodeIconFileTest, MonochromeIconHasNoColorBitmapAndItsMaskIsFreed) {
  const Bytes rows(2 * 16, 0x0F);
  const imaging::OwnedIcon mono(gdi::CreateIcon(gdi::HINSTANCE{}, 16, 16, 1, 1, rows, rows));
  ASSERT_TRUE(mono);
  const std::size_t bitmaps = LiveObjects(Kind::Bitmap);
  imaging::TMemoryStream out;
  try {
    imaging::EncodeIconFile(out, mono.get());
    FAIL() << "no error";
  } catch (const imaging::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(LiveObjects(Kind::Bitmap), bitmaps);

  imaging::TIcon icon;
  icon.AdoptHandle(gdi::HICON{mono.get()});
  // EXPECT rather than ASSERT matters here: mono and icon hold the same handle, and the last line
  // must still run after a failure to take it out of icon.
  EXPECT_THROW(Written(icon), imaging::EInvalidGraphic);
  EXPECT_FALSE(icon.Image().file_image);
  icon.ReplaceImage({}, nullptr);  // the handle stays with `mono`
}

}  // namespace
}  // namespace imaging_test
