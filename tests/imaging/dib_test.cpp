/*
 * Checks the helpers that describe a bitmap as a DIB: row sizes, table sizes, the info header,
 * buffer sizes, reading the pixels and storing the header as bytes. The number of colours asked
 * for drives most of them, since it picks the depth, and depth and width give the size of the
 * image. Both device-dependent bitmaps and DIB sections are used, because the header of a section
 * is taken over as a starting point while a plain bitmap has none to offer.
 */
#include "imaging/dib.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imaging/exception.h"
#include "imaging/gdi_handles.h"
#include "platform/gdi/gdi.h"
#include "tests/imaging/ico_builder.h"

namespace imaging_test {
namespace {

using imaging::OwnedBitmap;

// The bitmap takes its depth from the screen, here 32 bits. The screen context is needed just for
// the call and is released on return.
OwnedBitmap ScreenBitmap(int width, int height) {
  const imaging::ScreenDC screen;
  return OwnedBitmap(gdi::CreateCompatibleBitmap(screen.get(), width, height));
}

// An 8-bit top-down section whose colours-important field exceeds what any request allows.
OwnedBitmap TopDownSection() {
  gdi::BITMAPINFO info{};
  // Ten 8-bit pixels pad to 12 bytes, and six rows make the 72 bytes expected later. The negative
  // height puts the top row first.
  info.bmiHeader = {.biSize = 40, .biWidth = 10, .biHeight = -6, .biPlanes = 1, .biBitCount = 8, .biClrImportant = 200};
  gdi::BYTE* bits = nullptr;
  return OwnedBitmap(gdi::CreateDIBSection(gdi::HDC{}, info, gdi::DIB_RGB_COLORS, &bits));
}

TEST(ScanlineBytesTest, PadsToTheAlignment) {
  struct Case {
    int pixels, bits, alignment, bytes;
  };
  // Bits are rounded up to the alignment, then turned into bytes: 33 x 8 = 264 becomes 288, or 36
  // bytes. Negative widths round up as well, so -8 bits become 0 and -264 become -256, or -32
  // bytes.
  for (const Case& c : std::vector<Case>{{32, 4, 32, 16},
                                         {32, 1, 32, 4},
                                         {33, 8, 32, 36},
                                         {1, 1, 32, 4},
                                         {48, 4, 32, 24},
                                         {3, 24, 32, 12},
                                         {17, 1, 16, 4},
                                         {0, 8, 32, 0},
                                         {-1, 8, 32, 0},
                                         {-33, 8, 32, -32}}) {
    EXPECT_EQ(imaging::ScanlineBytes(c.pixels, c.bits, c.alignment), c.bytes)
        << c.pixels << " x " << c.bits << " / " << c.alignment;
  }
}

TEST(TableColorCountTest, OnlyPalettedDepthsHaveTables) {
  // A table has two to the power of the depth as its size, but just for 1, 4 and 8 bits; a depth
  // of 2 gets none.
  const std::vector<std::pair<int, int>> cases = {{1, 2}, {4, 16}, {8, 256}, {0, 0}, {2, 0}, {16, 0}, {24, 0}, {32, 0}};
  for (auto [bits, entries] : cases) EXPECT_EQ(imaging::TableColorCount(bits), entries) << bits;
}

TEST(FillDibHeaderTest, ColorCountChoosesTheDepthOfAScreenBitmap) {
  const OwnedBitmap bitmap = ScreenBitmap(32, 32);
  struct Case {
    int colors, bit_count;
    gdi::DWORD used, image_size;
  };
  // Two colours give 1 bit, 3 to 16 give 4 and 17 to 256 give 8; anything else keeps the bitmap's
  // own 32. The used count repeats the request at 4 and 8 bits and stays 0 otherwise. The cases
  // sit on both sides of each limit.
  for (const Case& c : std::vector<Case>{{2, 1, 0, 128},
                                         {3, 4, 3, 512},
                                         {16, 4, 16, 512},
                                         {17, 8, 17, 1024},
                                         {256, 8, 256, 1024},
                                         {0, 32, 0, 4096},
                                         {257, 32, 0, 4096},
                                         {-1, 32, 0, 4096}}) {
    const gdi::BITMAPINFOHEADER h = imaging::FillDibHeader(bitmap.get(), c.colors);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 32);
    EXPECT_EQ(h.biHeight, 32);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bit_count) << c.colors;
    EXPECT_EQ(h.biClrUsed, c.used) << c.colors;
    EXPECT_EQ(h.biClrImportant, 0u);
    EXPECT_EQ(h.biSizeImage, c.image_size) << c.colors;
  }
}

TEST(FillDibHeaderTest, StartsFromADibSectionsOwnHeader) {
  const OwnedBitmap section = TopDownSection();
  ASSERT_TRUE(section);
  const gdi::BITMAPINFOHEADER h = imaging::FillDibHeader(section.get(), 16);
  EXPECT_EQ(h.biHeight, -6);  // a device-dependent start would have lost the row order
  EXPECT_EQ(h.biBitCount, 4);
  EXPECT_EQ(h.biClrUsed, 16u);
  // The section's 200 is cut down to the 16 colours requested. With a request of 0, below, it
  // becomes 0.
  EXPECT_EQ(h.biClrImportant, 16u);
  // Ten pixels at 4 bits would pad to 8 bytes a row, 48 in all, against the 72 kept.
  EXPECT_EQ(h.biSizeImage, 72u);  // the section's own 8-bit size, kept although 4 bits need less

  const gdi::BITMAPINFOHEADER own = imaging::FillDibHeader(section.get(), 0);
  EXPECT_EQ(own.biBitCount, 8);
  EXPECT_EQ(own.biClrImportant, 0u);
}

TEST(FillDibHeaderTest, BitmapThatCannotBeDescribedIsInvalid) {
  const OwnedBitmap deleted = ScreenBitmap(4, 4);
  // Not null, but no longer the name of a bitmap: a check for null alone would let it through.
  const gdi::HBITMAP stale = deleted.get();
  gdi::DeleteObject(stale);
  for (gdi::HBITMAP bad : {gdi::HBITMAP{}, stale}) {
    try {
      imaging::FillDibHeader(bad, 16);
      FAIL() << "no error";
    } catch (const imaging::EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    EXPECT_THROW(imaging::DibSizes(bad, 2), imaging::EInvalidGraphic);
  }
}

TEST(DibSizesTest, InfoSizeCountsTheTableOrTheMasks) {
  const OwnedBitmap bitmap = ScreenBitmap(32, 32);
  struct Case {
    int colors;
    std::int64_t info, image;
  };
  // The info size is the 40-byte header plus 4 bytes for each table entry. For 20 colours that is
  // 40 + 80 = 120, with room for the colours requested and not for all 256, although the image has
  // 8 bits.
  for (const Case& c : std::vector<Case>{{2, 48, 128}, {16, 104, 512}, {20, 120, 1024}, {256, 1064, 1024}, {0, 40, 4096}}) {
    const imaging::DibSize sizes = imaging::DibSizes(bitmap.get(), c.colors);
    EXPECT_EQ(sizes.info_size, c.info) << c.colors;
    EXPECT_EQ(sizes.image_size, c.image) << c.colors;
  }

  gdi::BITMAPINFO info{};
  info.bmiHeader = {.biSize = 40, .biWidth = 2, .biHeight = 2, .biPlanes = 1, .biBitCount = 32, .biCompression = gdi::BI_BITFIELDS};
  // With BI_BITFIELDS the first three table slots hold masks. Read as a little-endian number, the
  // bytes 0, 0, 255, 0 are 0x00FF0000, the mask for red; green and blue follow.
  info.bmiColors[0] = {0, 0, 255, 0};
  info.bmiColors[1] = {0, 255, 0, 0};
  info.bmiColors[2] = {255, 0, 0, 0};
  gdi::BYTE* bits = nullptr;
  const OwnedBitmap fields(gdi::CreateDIBSection(gdi::HDC{}, info, gdi::DIB_RGB_COLORS, &bits));
  ASSERT_TRUE(fields);
  // Three masks of 4 bytes after the header: 40 + 12 = 52, even though no colours were requested.
  EXPECT_EQ(imaging::DibSizes(fields.get(), 0).info_size, 52);
}

TEST(ReadDibBitsTest, FourBitReadMapsOntoTheDeviceColors) {
  const Bytes pixels = {0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0, 200, 200, 200, 0};  // red, white, black, silver
  const OwnedBitmap bitmap(gdi::CreateBitmap(4, 1, 1, 32, pixels));
  gdi::BITMAPINFO info{};
  // The caller supplies the buffer: four pixels at 4 bits take 2 bytes, padded to a row of 4.
  Bytes bits(4);
  ASSERT_TRUE(imaging::ReadDibBits(bitmap.get(), gdi::HPALETTE{}, 16, info, bits));
  // Two pixels share a byte, the left one in the high half: red 9 and white 15 give 0x9F, black 0
  // and silver 8 give 0x08.
  EXPECT_EQ(bits, (Bytes{0x9F, 0x08, 0, 0}));
  EXPECT_EQ(info.bmiHeader.biBitCount, 4);
  // The call also fills in the table of the info structure, without which the indices could not be
  // turned back into colours.
  for (std::size_t i = 0; i < kDeviceColors.size(); ++i) {
    const gdi::RGBQUAD q = info.bmiColors[i];
    EXPECT_EQ(gdi::RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), kDeviceColors[i]) << i;
  }
}

TEST(ReadDibBitsTest, UsesTheGivenPaletteAndReportsAFailedRead) {
  const Bytes pixels = {0, 0, 250, 0, 10, 10, 10, 0};  // near red, near black
  const OwnedBitmap bitmap(gdi::CreateBitmap(2, 1, 1, 32, pixels));
  // Blue, black, red, an order unlike the device colours, so the indices 2 and 1 can come from
  // this palette alone.
  const std::array<gdi::PALETTEENTRY, 3> entries = {{{0, 0, 255, 0}, {0, 0, 0, 0}, {255, 0, 0, 0}}};
  const gdi::HPALETTE palette = gdi::CreatePalette(gdi::LOGPALETTE{0x300, entries});
  ASSERT_TRUE(palette);
  gdi::BITMAPINFO info{};
  Bytes bits(4);
  EXPECT_TRUE(imaging::ReadDibBits(bitmap.get(), palette, 256, info, bits));
  EXPECT_EQ(bits[0], 2);
  EXPECT_EQ(bits[1], 1);

  // A buffer with no room makes the read fail. That is reported through the return value, whereas
  // an invalid bitmap raises an exception in the size helpers.
  Bytes none;
  EXPECT_FALSE(imaging::ReadDibBits(bitmap.get(), gdi::HPALETTE{}, 256, info, none));
  // The palette is a bare handle with no owner, so it is deleted by hand.
  gdi::DeleteObject(palette);
}

TEST(InfoHeaderBytesTest, LittleEndianFieldOrder) {
  // Multi-byte values with differing bytes expose a wrong byte order, and the negative height and
  // vertical resolution expose a lost sign.
  const gdi::BITMAPINFOHEADER h{40, 0x01020304, -2, 1, 4, 3, 0x0A0B0C0D, 7, -8, 16, 9};
  Bytes out;
  imaging::AppendInfoHeader(out, h);
  ASSERT_EQ(out.size(), 40u);
  // Width 0x01020304 comes out as 4, 3, 2, 1 and height -2 as 0xFE followed by three 0xFF. Planes
  // and depth take two bytes each.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), (Bytes{40, 0, 0, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 4, 0}));
  EXPECT_EQ(Bytes(out.begin() + 20, out.begin() + 24), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
  // Loading reverses the layout, so the signed fields must come back as -2 and -8 and not as large
  // positive numbers.
  const gdi::BITMAPINFOHEADER back = imaging::LoadInfoHeader(out);
  EXPECT_EQ(back.biWidth, h.biWidth);
  EXPECT_EQ(back.biHeight, -2);
  EXPECT_EQ(back.biCompression, 3u);
  EXPECT_EQ(back.biYPelsPerMeter, -8);
  EXPECT_EQ(back.biClrUsed, 16u);
  EXPECT_EQ(back.biClrImportant, 9u);
}

}  // namespace
}  // namespace imaging_test
