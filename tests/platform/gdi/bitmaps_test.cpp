// DIB sections, device-dependent bitmaps and reading them back as DIBs.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

// 3 x 2 pixels in each format: stored bytes of the top and bottom rows and the colours they hold.
struct Format {
  std::string name;
  WORD bits;
  DWORD compression;
  // Red, green and blue, applied only with BI_BITFIELDS.
  std::array<DWORD, 3> masks;
  // Empty for the formats that store colours directly.
  std::vector<RGBQUAD> table;
  // Pixel bytes only, without row padding: a 24-bit row has 9 bytes here but fills 12 in the
  // section.
  Bytes top, bottom;
  std::array<COLORREF, 6> colors;  // top row, then bottom row
  int tolerance;                   // 5-bit channels widen to 8 bits either way
};

// Makes GoogleTest print the format's name instead of its bytes.
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

std::vector<Format> Formats() {
  // Index 0 is red and 1 is white, so the top byte 0x40 (bits 010) reads red, white, red and the
  // bottom byte 0xA0 (bits 101) reads white, red, white.
  const std::vector<RGBQUAD> two = {Quad(kRed), Quad(kWhite)};
  // The 4-bit top row 0x12, 0x30 holds the indexes 1, 2, 3, thus red, green, blue; the last low
  // nibble is unused. The bottom row 0x40, 0x10 gives 4, 0, 1: white, black, red.
  const std::vector<RGBQUAD> five = {Quad(kBlack), Quad(kRed), Quad(kGreen), Quad(kBlue), Quad(kWhite)};
  const std::array<COLORREF, 6> alternate = {kRed, kWhite, kRed, kWhite, kRed, kWhite};
  const std::array<COLORREF, 6> rgb = {kRed, kGreen, kBlue, kWhite, kBlack, kRed};
  const std::array<DWORD, 3> none{}, m565 = {0xF800, 0x07E0, 0x001F}, rgbx = {0x0000FF, 0x00FF00, 0xFF0000};
  // clang-format off
  return {
      {"1 bit", 1, BI_RGB, none, two, {0x40}, {0xA0}, alternate, 0},
      {"4 bits", 4, BI_RGB, none, five, {0x12, 0x30}, {0x40, 0x10}, rgb, 0},
      {"8 bits", 8, BI_RGB, none, five, {1, 2, 3}, {4, 0, 1}, rgb, 0},
      {"16 bits 555", 16, BI_RGB, none, {},
       {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {0xFF, 0x7F, 0, 0, 0x00, 0x7C}, rgb, 7},
      {"16 bits 565", 16, BI_BITFIELDS, m565, {},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}, {0xFF, 0xFF, 0, 0, 0x00, 0xF8}, rgb, 7},
      {"24 bits", 24, BI_RGB, none, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 0, 255}, rgb, 0},
      {"32 bits", 32, BI_RGB, none, {},
       {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0}, rgb, 0},
      // Red in the low byte: the masks decide, not the usual byte order.
      {"32 bits RGBX", 32, BI_BITFIELDS, rgbx, {},
       {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0}, {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0}, rgb, 0},
  };
  // clang-format on
}

// Compares channel by channel. A full 5-bit channel widened by a shift alone gives 31 << 3 = 248,
// which is 7 away from 255 and just within the tolerance of the 16-bit formats.
bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Reads a bitmap as a bottom-up 32-bit DIB and returns its colours top row first.
std::vector<COLORREF> ReadColors(HBITMAP bitmap, int width, int height) {
  MemoryDc dc;
  BITMAPINFO info = MakeInfo(width, height, 32);
  // A 32-bit row is a multiple of four bytes at any width, so no padding enters the size or the
  // index below.
  Bytes bits(std::size_t(width) * height * 4);
  EXPECT_EQ(GetDIBits(dc.get(), bitmap, 0, UINT(height), bits, info, DIB_RGB_COLORS), height);
  std::vector<COLORREF> out;
  // The last stored row is the top one: for a height of 2, y = 1 is read first and then y = 0.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const BYTE* p = &bits[(std::size_t(y) * width + x) * 4];
      // The bytes are stored as blue, green, red, so they are taken in reverse.
      out.push_back(RGB(p[2], p[1], p[0]));
    }
  return out;
}

class DibSectionFormatTest : public ::testing::TestWithParam<std::tuple<Format, bool>> {};

// Writes raw rows into the section's memory and reads them back through GetDIBits, which checks
// row order, padding and colour decoding together.
TEST_P(DibSectionFormatTest, StoresRowsInItsFormat) {
  const auto& [f, bottom_up] = GetParam();
  // A negative height asks for a top-down section; the record read below still gives the height as
  // 2.
  BITMAPINFO info = MakeInfo(3, bottom_up ? 2 : -2, f.bits, f.table, f.compression);
  // The masks are part of the description and must be in place before the section is created.
  if (f.compression == BI_BITFIELDS) SetMasks(info, f.masks[0], f.masks[1], f.masks[2]);
  BYTE* bits = nullptr;
  Object<HBITMAP> section(CreateDIBSection(HDC{}, info, DIB_RGB_COLORS, &bits));
  ASSERT_TRUE(section && bits);

  DIBSECTION ds;
  ASSERT_EQ(GetObjectA(section.get(), ds), kDibSectionRecordSize);
  const int stride = Stride(3, f.bits);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
  EXPECT_EQ(ds.dsBm.bmWidth, 3);
  EXPECT_EQ(ds.dsBm.bmHeight, 2);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, f.bits);
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biBitCount, f.bits);
  EXPECT_EQ(ds.dsBmih.biCompression, f.compression);
  if (f.compression == BI_BITFIELDS) {
    EXPECT_EQ(ds.dsBitfields, f.masks);
  }
  // A new section starts zeroed, padding included; the copies below write only the pixel bytes.
  EXPECT_TRUE(std::all_of(bits, bits + 2 * stride, [](BYTE b) { return b == 0; }));

  // In a bottom-up section the top row is the second one in memory, one stride in.
  std::copy(f.top.begin(), f.top.end(), bits + (bottom_up ? stride : 0));
  std::copy(f.bottom.begin(), f.bottom.end(), bits + (bottom_up ? 0 : stride));
  const std::vector<COLORREF> seen = ReadColors(section.get(), 3, 2);
  ASSERT_EQ(seen.size(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(Near(seen[i], f.colors[i], f.tolerance))
        << "pixel " << i << ": 0x" << std::hex << seen[i] << " expected 0x" << f.colors[i];
}

// The eight formats, each in both row orders, make 16 tests.
INSTANTIATE_TEST_SUITE_P(Formats, DibSectionFormatTest,
                         ::testing::Combine(::testing::ValuesIn(Formats()), ::testing::Bool()), [](const auto& info) {
                           std::string name =
                               std::get<0>(info.param).name + (std::get<1>(info.param) ? "_bottom_up" : "_top_down");
                           // Test names may not contain spaces, and the format names do.
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// A 5- or 6-bit channel widens by repeating its high bits (v << 3 | v >> 2), never by rounding:
// 5-bit 7 -> 57, 3 -> 24, 16 -> 132; 6-bit 13 -> 52. Rounding would give 58, 25 and 53.
TEST(DibSectionTest, SixteenBitPixelsWidenByRepeatingTheirHighBits) {
  struct Case {
    const char* name;
    DWORD compression;
    std::array<DWORD, 3> masks;
    WORD pixel;
    COLORREF color;
  };
  for (const Case& c : {Case{"555", BI_RGB, {}, 7 << 10 | 3 << 5 | 16, RGB(57, 24, 132)},
                        Case{"565", BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 7 << 11 | 13 << 5 | 3, RGB(57, 52, 24)}}) {
    SCOPED_TRACE(c.name);
    BITMAPINFO info = MakeInfo(2, 1, 16, {}, c.compression);
    if (c.compression == BI_BITFIELDS) SetMasks(info, c.masks[0], c.masks[1], c.masks[2]);
    BYTE* bits = nullptr;
    Object<HBITMAP> section(CreateDIBSection(HDC{}, info, DIB_RGB_COLORS, &bits));
    ASSERT_TRUE(section && bits);
    for (int x = 0; x < 2; ++x) {
      // A 16-bit pixel is stored low byte first.
      bits[2 * x] = BYTE(c.pixel);
      bits[2 * x + 1] = BYTE(c.pixel >> 8);
    }
    // Read as 32 bits ...
    EXPECT_EQ(ReadColors(section.get(), 2, 1), (std::vector<COLORREF>{c.color, c.color}));
    // ... and drawn onto a 32-bit surface.
    DibSection surface(4, 1, 32);
    ASSERT_TRUE(surface.ok());
    MemoryDc from, to;
    // The selections are declared after the contexts and bitmaps, so they are destroyed before
    // them and no bitmap goes away while still selected.
    Selection source(from.get(), section.get());
    Selection target(to.get(), surface.get());
    // Both source pixels have the same colour, so the result does not depend on how the stretch
    // picks or mixes them.
    ASSERT_TRUE(StretchBlt(to.get(), 0, 0, 4, 1, from.get(), 0, 0, 2, 1, SRCCOPY));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(surface.Color(x, 0), c.color) << x;
  }
}

// A refused section must return no handle, clear the bits pointer, set an error and leave no
// object behind.
TEST(DibSectionTest, RefusesUnsupportedFormats) {
  struct Case {
    const char* name;
    LONG width, height;
    WORD bits;
    DWORD compression;
  };
  for (const Case& c : {Case{"2 bits", 4, 4, 2, BI_RGB}, Case{"run-length", 4, 4, 8, BI_RLE8},
                        Case{"bit fields at 24", 4, 4, 24, BI_BITFIELDS}, Case{"no width", 0, 4, 24, BI_RGB},
                        Case{"no height", 4, 0, 24, BI_RGB}}) {
    SCOPED_TRACE(c.name);
    const std::size_t live = gdi::testing::LiveObjects();
    BITMAPINFO info = MakeInfo(c.width, c.height, c.bits, {}, c.compression);
    BYTE dummy = 0;
    // Starts at a real address, so a call that left the pointer alone would be noticed.
    BYTE* bits = &dummy;
    // Cleared first, so that a nonzero code below must come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CreateDIBSection(HDC{}, info, DIB_RGB_COLORS, &bits));
    EXPECT_EQ(bits, nullptr);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(gdi::testing::LiveObjects(), live);
  }
}

TEST(DibColorTableTest, ReturnsTheSectionsTable) {
  const std::vector<RGBQUAD> table = TemplateTable();
  DibSection section(4, 4, 8, table);
  MemoryDc dc;
  ASSERT_TRUE(section.ok());
  Selection selected(dc.get(), section.get());
  std::array<RGBQUAD, 256> all{};
  ASSERT_EQ(GetDIBColorTable(dc.get(), 0, all), 256u);
  EXPECT_TRUE(std::equal(all.begin(), all.end(), table.begin()));
  std::array<RGBQUAD, 10> tail{};
  // Ten entries are asked for from index 250, but the table ends at 255, so only 256 - 250 = 6 are
  // returned.
  ASSERT_EQ(GetDIBColorTable(dc.get(), 250, tail), 6u);
  // The last entry returned is table index 255 and the first is 250.
  EXPECT_EQ(tail[5], Quad(kWhite));
  EXPECT_EQ(tail[0], Quad(kGreen));
}

// Such a bitmap has no colour table, so the call reports zero entries.
TEST(DibColorTableTest, NoneForADeviceDependentBitmap) {
  Object<HBITMAP> bitmap(CreateBitmap(2, 2, 1, 32));
  MemoryDc dc;
  Selection selected(dc.get(), bitmap.get());
  std::array<RGBQUAD, 16> out{};
  EXPECT_EQ(GetDIBColorTable(dc.get(), 0, out), 0u);
}

TEST(BitmapBitsTest, MonochromeRowsArePaddedToWords) {
  // 10 pixels a row: two bytes, already a whole word; 17 pixels: three bytes, padded to four.
  const Bytes narrow = {0xAB, 0xC0, 0x12, 0x40};
  Object<HBITMAP> a(CreateBitmap(10, 2, 1, 1, narrow));
  Bytes out(4);
  EXPECT_EQ(GetBitmapBits(a.get(), out), 4);
  EXPECT_EQ(out, narrow);

  // In each row the 17th pixel is the top bit of the third byte, and the fourth byte is padding.
  const Bytes wide = {0xFF, 0x00, 0x80, 0x00, 0x01, 0x02, 0x80, 0x00};
  Object<HBITMAP> b(CreateBitmap(17, 2, 1, 1, wide));
  // The filler shows whether the padding bytes are really written as zero and counted in the 8.
  out.assign(8, 0xEE);
  EXPECT_EQ(GetBitmapBits(b.get(), out), 8);
  EXPECT_EQ(out, wide);
}

TEST(BitmapBitsTest, ScreenBitmapsAreTopRowFirstBgra) {
  const Bytes bits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Object<HBITMAP> bitmap(CreateBitmap(2, 2, 1, 32, bits));
  Bytes out(16);
  EXPECT_EQ(GetBitmapBits(bitmap.get(), out), 16);
  EXPECT_EQ(out, bits);
  // The first pixel is stored as 1, 2, 3, 4, that is blue 1, green 2, red 3, and the fourth byte
  // is no part of the colour.
  EXPECT_EQ(ReadColors(bitmap.get(), 2, 2)[0], RGB(3, 2, 1));
}

TEST(BitmapBitsTest, CopiesNoMoreThanAskedFor) {
  Object<HBITMAP> bitmap(ColorBitmap(2, 1, {kRed, kBlue}));
  Bytes out(8, 0xEE);
  // Five bytes end inside the second pixel: the whole of red, then only the blue byte of the blue
  // pixel. Byte 5 must keep its filler.
  EXPECT_EQ(GetBitmapBits(bitmap.get(), std::span<BYTE>(out).first(5)), 5);
  EXPECT_EQ(out[4], GetBValue(kBlue));
  EXPECT_EQ(out[5], 0xEE);
}

TEST(BitmapBitsTest, ShortInitialBitsAreRefused) {
  // Two 32-bit pixels need 8 bytes, one more than given.
  const Bytes bits(7);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CreateBitmap(2, 1, 1, 32, bits));
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  // Eight monochrome pixels fill one byte, padded to a two-byte word, so two rows need 4 bytes.
  const Bytes mono(3);
  EXPECT_FALSE(CreateBitmap(8, 2, 1, 1, mono));
}

// DIB rows in several formats become a screen-compatible bitmap, top row first.
TEST(CreateDIBitmapTest, ConvertsRowsToTheScreenFormat) {
  struct Case {
    const char* name;
    LONG height;  // negative: top row stored first
    WORD bits;
    std::vector<RGBQUAD> table;
    Bytes rows;  // as stored
    std::vector<COLORREF> top_first;
  };
  const std::vector<RGBQUAD> bw = {Quad(kBlack), Quad(kWhite)};
  const std::vector<RGBQUAD> five = {Quad(kBlack), Quad(kRed), Quad(kGreen), Quad(kBlue), Quad(kWhite)};
  const std::vector<COLORREF> rgbw = {kRed, kGreen, kBlue, kWhite};
  // Two 24-bit pixels take 6 bytes and are padded to 8. The first two cases hold the same picture
  // with the rows swapped, so their expected colours are the same.
  const std::vector<Case> cases = {
      {"24 bits bottom-up", 2, 24, {}, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}, rgbw},
      {"24 bits top-down", -2, 24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}, rgbw},
      {"8 bits", 2, 8, five, {3, 4, 0, 0, 1, 2, 0, 0}, rgbw},
      {"4 bits", 2, 4, five, {0x34, 0, 0, 0, 0x12, 0, 0, 0}, rgbw},
      {"1 bit mask", 2, 1, bw, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, {kWhite, kBlack, kBlack, kWhite}},
  };
  ScreenDc screen;
  ASSERT_TRUE(screen.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BITMAPINFO info = MakeInfo(2, c.height, c.bits, c.table);
    Object<HBITMAP> bitmap(CreateDIBitmap(screen.get(), info.bmiHeader, CBM_INIT, c.rows, info, DIB_RGB_COLORS));
    ASSERT_TRUE(bitmap);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(bitmap.get(), bm), kBitmapRecordSize);
    // The result has the screen's depth whatever the depth of the rows.
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 2);
    Bytes out(16);
    ASSERT_EQ(GetBitmapBits(bitmap.get(), out), 16);
    for (int i = 0; i < 4; ++i) {
      // The bitmap's bytes are blue, green, red and a fourth, top row first.
      EXPECT_EQ(RGB(out[4 * i + 2], out[4 * i + 1], out[4 * i]), c.top_first[i]) << "pixel " << i;
    }
  }
}

// Icons read from files keep their alpha through this step.
TEST(CreateDIBitmapTest, KeepsTheAlphaOf32BitRows) {
  ScreenDc screen;
  const BITMAPINFO info = MakeInfo(2, 1, 32);
  // Alpha values of 0x80 and 0xFF differ, so neither dropping alpha nor forcing one value would
  // pass.
  const Bytes rows = {10, 20, 30, 0x80, 40, 50, 60, 0xFF};
  Object<HBITMAP> bitmap(CreateDIBitmap(screen.get(), info.bmiHeader, CBM_INIT, rows, info, DIB_RGB_COLORS));
  Bytes out(8);
  ASSERT_EQ(GetBitmapBits(bitmap.get(), out), 8);
  EXPECT_EQ(out, rows);
}

// A memory context makes monochrome bitmaps: 1-bit rows keep their bits through a black-and-white
// table and go through the colours of any other; bits past the width stay clear.
TEST(CreateDIBitmapTest, OntoMonochromeBitsGoThroughTheirColours) {
  struct Case {
    const char* name;
    LONG height;
    std::vector<RGBQUAD> table;
    Bytes top_first;  // 2 rows of 13 pixels in 2-byte words
  };
  // Stored rows of 13 pixels, 4-byte padded, with every padding bit set.
  const Bytes top = {0xA5, 0x3F, 0xFF, 0xFF}, bottom = {0x0F, 0xC7, 0xFF, 0xFF};
  // Thirteen pixels are one byte plus the top five bits of the next, so 0x3F keeps 00111 and
  // becomes 0x38, and 0xC7 becomes 0xC0. With the table reversed each pixel flips: 0xA5 gives 0x5A
  // and 0x3F gives 0xC0. With a single black entry, index 1 lies past the table and is black too.
  // Greys 20 and 200 go to black and white.
  const std::vector<Case> cases = {
      {"black and white, bottom-up", 2, {Quad(kBlack), Quad(kWhite)}, {0xA5, 0x38, 0x0F, 0xC0}},
      {"black and white, top-down", -2, {Quad(kBlack), Quad(kWhite)}, {0xA5, 0x38, 0x0F, 0xC0}},
      {"white and black", 2, {Quad(kWhite), Quad(kBlack)}, {0x5A, 0xC0, 0xF0, 0x38}},
      {"black only", 2, {Quad(kBlack)}, {0x00, 0x00, 0x00, 0x00}},
      {"near colours", 2, {Quad(RGB(20, 20, 20)), Quad(RGB(200, 200, 200))}, {0xA5, 0x38, 0x0F, 0xC0}},
  };
  MemoryDc dc;
  ASSERT_TRUE(dc.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BITMAPINFO info = MakeInfo(13, c.height, 1, c.table);
    // The first stored row is the top one only for a negative height; the other row follows it.
    Bytes rows = c.height < 0 ? top : bottom;
    const Bytes& second = c.height < 0 ? bottom : top;
    rows.insert(rows.end(), second.begin(), second.end());
    Object<HBITMAP> bitmap(CreateDIBitmap(dc.get(), info.bmiHeader, CBM_INIT, rows, info, DIB_RGB_COLORS));
    ASSERT_TRUE(bitmap);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(bitmap.get(), bm), kBitmapRecordSize);
    // The depth comes from the memory context, which holds a monochrome bitmap until another is
    // selected.
    EXPECT_EQ(bm.bmBitsPixel, 1);
    Bytes out(4);
    ASSERT_EQ(GetBitmapBits(bitmap.get(), out), 4);
    EXPECT_EQ(out, c.top_first);
  }
}

TEST(CreateDIBitmapTest, ShortRowsAreRefused) {
  ScreenDc screen;
  const BITMAPINFO info = MakeInfo(2, 2, 24);
  const Bytes rows(12);  // two rows need 16
  // Resets the error so that the check below sees only what this call sets.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CreateDIBitmap(screen.get(), info.bmiHeader, CBM_INIT, rows, info, DIB_RGB_COLORS));
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

// --- GetDIBits ---

struct Read {
  HBITMAP bitmap;
  // The read fills in the colour table here as well as taking the requested format from it.
  BITMAPINFO info;
  Bytes bits;
  // What GetDIBits returned: the number of rows read, or 0 on failure.
  int lines;
};

// Reads the whole bitmap bottom-up at the given depth, with a memory context of its own unless the
// caller passes one.
Read ReadAs(HBITMAP bitmap, int width, int height, WORD bits, HDC dc = {}) {
  MemoryDc own;
  // The buffer has the exact padded size and is filled with 0xEE, so padding that the read did not
  // clear would show.
  Read r{bitmap, MakeInfo(width, height, bits), Bytes(std::size_t(Stride(width, bits)) * height, 0xEE), 0};
  r.lines = GetDIBits(dc ? dc : own.get(), bitmap, 0, UINT(height), r.bits, r.info, DIB_RGB_COLORS);
  return r;
}

// The position of a colour is its 4-bit index, so the order matters: red is 9, white 15, grey 7
// and silver 8.
const std::array<COLORREF, 16> kSixteen = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                           RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
                                           RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                           RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

TEST(GetDIBitsTest, FourBitsUseTheSixteenColours) {
  Object<HBITMAP> bitmap(ColorBitmap(2, 1, {kRed, kWhite}));
  const Read r = ReadAs(bitmap.get(), 2, 1, 4);
  ASSERT_EQ(r.lines, 1);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(FromQuad(r.info.bmiColors[i]), kSixteen[i]) << "entry " << i;
    EXPECT_EQ(r.info.bmiColors[i].rgbReserved, 0);
  }
  // Red is index 9 and white is index 15.
  EXPECT_EQ(r.bits[0], 0x9F);  // first pixel in the high nibble
}

// Each pixel goes to the nearest table colour; among equally near ones the lowest index wins.
TEST(GetDIBitsTest, NearestColourWithTiesToTheLowestIndex) {
  struct Case {
    COLORREF color;
    int four_bit;
    int one_bit;
  };
  // Distances are sums of squared channel differences. (0,0,100) is 28 from index 4 and 100 from
  // black, so it goes to 4. As one bit, (250,250,5) is 125025 from black and 62550 from white, so
  // it becomes white, while red is nearer black (65025 against 130050).
  const std::vector<Case> cases = {
      {kRed, 9, 0},
      {kWhite, 15, 1},
      {kBlack, 0, 0},
      {RGB(200, 200, 200), 8, 1},
      {RGB(64, 0, 0), 0, 0},       // as near black as (128,0,0)
      {RGB(160, 160, 160), 7, 1},  // as near grey (7) as silver (8)
      {RGB(0, 0, 100), 4, 0},
      {RGB(128, 128, 128), 7, 1},  // nearer white than black
      {RGB(127, 127, 127), 7, 0},
      {RGB(192, 192, 192), 8, 1},
      {RGB(250, 250, 5), 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "colour 0x" << std::hex << c.color);
    Object<HBITMAP> bitmap(ColorBitmap(1, 1, {c.color}));
    const Read four = ReadAs(bitmap.get(), 1, 1, 4);
    ASSERT_EQ(four.lines, 1);
    // The only pixel sits in the high nibble here, and in the top bit of the 1-bit read below.
    EXPECT_EQ(four.bits[0] >> 4, c.four_bit);
    const Read one = ReadAs(bitmap.get(), 1, 1, 1);
    ASSERT_EQ(one.lines, 1);
    EXPECT_EQ(one.bits[0] >> 7, c.one_bit);
    EXPECT_EQ(FromQuad(one.info.bmiColors[0]), kBlack);
    EXPECT_EQ(FromQuad(one.info.bmiColors[1]), kWhite);
  }
}

TEST(GetDIBitsTest, EightBitsUseTheHalftoneColours) {
  Object<HPALETTE> halftone(CreateHalftonePalette(HDC{}));
  std::array<PALETTEENTRY, 256> entries{};
  ASSERT_EQ(GetPaletteEntries(halftone.get(), 0, entries), 256u);
  Object<HBITMAP> bitmap(ColorBitmap(3, 1, {kRed, kWhite, kBlack}));
  const Read r = ReadAs(bitmap.get(), 3, 1, 8);
  ASSERT_EQ(r.lines, 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(FromQuad(r.info.bmiColors[i]), FromEntry(entries[i])) << "entry " << i;
  // The lowest index with this colour, since a palette may hold a colour twice. If there is none
  // the result is 256, which the assertion below rules out for red.
  const auto first = [&](COLORREF c) {
    return int(std::find_if(entries.begin(), entries.end(), [&](PALETTEENTRY e) { return FromEntry(e) == c; }) -
               entries.begin());
  };
  ASSERT_LT(first(kRed), 256);
  EXPECT_EQ(r.bits[0], first(kRed));
  EXPECT_EQ(r.bits[1], first(kWhite));
  EXPECT_EQ(r.bits[2], first(kBlack));
}

TEST(GetDIBitsTest, DeepReadsKeepColoursAndPadRows) {
  Object<HBITMAP> bitmap(ColorBitmap(3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, RGB(1, 2, 3)}));
  const Read r24 = ReadAs(bitmap.get(), 3, 2, 24);
  ASSERT_EQ(r24.lines, 2);
  // Bottom-up: the first stored row is the bottom one; rows are 12 bytes.
  const Bytes bottom = {255, 255, 255, 0, 0, 0, 3, 2, 1};
  const Bytes top = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  EXPECT_TRUE(std::equal(bottom.begin(), bottom.end(), r24.bits.begin()));
  EXPECT_TRUE(std::equal(top.begin(), top.end(), r24.bits.begin() + 12));

  const Read r32 = ReadAs(bitmap.get(), 3, 2, 32);
  ASSERT_EQ(r32.lines, 2);
  EXPECT_EQ(RGB(r32.bits[2], r32.bits[1], r32.bits[0]), kWhite);
  // Three 32-bit pixels make 12-byte rows, so the top row starts at byte 12 and its third pixel at
  // 12 + 2 * 4 = 20.
  EXPECT_EQ(RGB(r32.bits[12 + 2], r32.bits[12 + 1], r32.bits[12]), kRed);
  EXPECT_EQ(RGB(r32.bits[20 + 2], r32.bits[20 + 1], r32.bits[20]), kBlue);
}

TEST(GetDIBitsTest, MonochromeBitmapReadsAsBlackAndWhite) {
  // The top bits 01 are a black pixel and then a white one.
  const Bytes bits = {0x40, 0x00};
  Object<HBITMAP> mono(CreateBitmap(2, 1, 1, 1, bits));
  const Read r = ReadAs(mono.get(), 2, 1, 4);
  ASSERT_EQ(r.lines, 1);
  // Black becomes index 0 and white index 15, one nibble each.
  EXPECT_EQ(r.bits[0], 0x0F);
  const Read r24 = ReadAs(mono.get(), 2, 1, 24);
  EXPECT_EQ(Bytes(r24.bits.begin(), r24.bits.begin() + 6), (Bytes{0, 0, 0, 255, 255, 255}));
}

// Line numbers count in the order of the requested DIB: bottom-up, line 0 is the bottom row.
TEST(GetDIBitsTest, StartLineCountsFromTheBottom) {
  Object<HBITMAP> bitmap(ColorBitmap(1, 4, {kRed, kGreen, kBlue, kWhite}));
  MemoryDc dc;
  BITMAPINFO info = MakeInfo(1, 4, 32);
  // Room for exactly the one line asked for, although the header describes four.
  Bytes bits(4, 0xEE);
  ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 1, 1, bits, info, DIB_RGB_COLORS), 1);
  EXPECT_EQ(RGB(bits[2], bits[1], bits[0]), kBlue);
}

TEST(GetDIBitsTest, ReadsADibSection) {
  const std::vector<RGBQUAD> table = TemplateTable();
  DibSection section(4, 2, 8, table);
  ASSERT_TRUE(section.ok());
  // The fill sets every pixel to index 255, white in this table, before two of them are changed.
  section.FillIndex(255);
  section.Index(0, 0) = 249;  // top-left red
  section.Index(3, 1) = 7;
  const std::vector<COLORREF> seen = ReadColors(section.get(), 4, 2);
  EXPECT_EQ(seen[0], kRed);
  EXPECT_EQ(seen[1], kWhite);
  // Element 7 is row 1, column 3 (1 * 4 + 3), the pixel set to index 7.
  EXPECT_EQ(seen[7], kSilver);
}

// The table of a read comes from the context or the defaults, also for a section of the same depth.
// A copy of a section at its own depth must keep its table and indexes, not remap them.
TEST(GetDIBitsTest, SectionReadAtItsOwnDepthKeepsItsTable) {
  // White and red are at other indexes than in the 16 default colours, where the same two pixels
  // would read 0xF9 instead of 0x01.
  const RGBQUAD table[2] = {Quad(kWhite), Quad(kRed)};
  DibSection section(2, 1, 4, table);
  ASSERT_TRUE(section.ok());
  section.Row(0)[0] = 0x01;  // white, red
  const Read r = ReadAs(section.get(), 2, 1, 4);
  ASSERT_EQ(r.lines, 1);
  EXPECT_EQ(FromQuad(r.info.bmiColors[0]), kWhite);
  EXPECT_EQ(FromQuad(r.info.bmiColors[1]), kRed);
  EXPECT_EQ(r.bits[0], 0x01);
}

// Rows of blue, green, red (and a fourth byte) go to the 16 colours straight: every pixel of
// every width, and the padding after the last one, against a plain scan.
TEST(GetDIBitsTest, FourBitRowsMatchEveryPixelAndPadTheRest) {
  // A plain reference scan. The strict comparison keeps the first of several equally near colours,
  // which is the tie rule the read must follow.
  const auto nearest = [](COLORREF c) {
    int best = 0, best_distance = INT_MAX;
    for (int i = 0; i < 16; ++i) {
      const int dr = GetRValue(kSixteen[i]) - GetRValue(c), dg = GetGValue(kSixteen[i]) - GetGValue(c),
                db = GetBValue(kSixteen[i]) - GetBValue(c);
      if (dr * dr + dg * dg + db * db < best_distance) {
        best_distance = dr * dr + dg * dg + db * db;
        best = i;
      }
    }
    return best;
  };
  // A fixed seed repeats the same colours on each run with the same library.
  std::srand(5);
  for (const WORD depth : {WORD(24), WORD(32), WORD(0)}) {  // 0: a device-dependent bitmap
    // Odd widths leave half a byte at the end of a row, and 8 and 9 lie on both sides of a stride
    // step: 4 bytes and then 8.
    for (const int width : {1, 2, 3, 8, 9, 37}) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << " width " << width);
      constexpr int kHeight = 3;
      std::vector<COLORREF> colors(std::size_t(width * kHeight));
      for (COLORREF& c : colors) c = RGB(std::rand() % 256, std::rand() % 256, std::rand() % 256);
      Bytes bgra;
      for (COLORREF c : colors)
        bgra.insert(bgra.end(), {GetBValue(c), GetGValue(c), GetRValue(c), BYTE(std::rand())});
      Object<HBITMAP> ddb(depth == 0 ? CreateBitmap(width, kHeight, 1, 32, bgra) : HBITMAP{});
      // Built only for the depths with a section, but declared out here so that it still exists
      // when the bitmap is read below.
      std::optional<DibSection> section;
      HBITMAP bitmap = ddb.get();
      if (depth != 0) {
        section.emplace(width, kHeight, depth);
        ASSERT_TRUE(section->ok());
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < width; ++x) {
            // Multiplied before dividing: at 24 bits pixel 5 starts at byte 5 * 24 / 8 = 15.
            BYTE* p = section->Row(y) + x * depth / 8;
            const COLORREF c = colors[std::size_t(y * width + x)];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
          }
        bitmap = section->get();
      }
      const Read r = ReadAs(bitmap, width, kHeight, 4);
      ASSERT_EQ(r.lines, kHeight);
      const int stride = Stride(width, 4);
      for (int y = 0; y < kHeight; ++y) {
        const BYTE* row = r.bits.data() + std::size_t((kHeight - 1 - y) * stride);  // bottom row first
        // Even pixels are in the high nibble and odd ones in the low nibble of the shared byte.
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4, nearest(colors[std::size_t(y * width + x)]))
              << "pixel " << x << ", " << y;
        // With an odd width the last low nibble holds no pixel. The buffer began as 0xEE, so a
        // zero here was written by the read.
        if (width % 2) {
          EXPECT_EQ(row[width / 2] & 0x0F, 0);
        }
        // Starts at the first byte without a pixel: width 9 uses 5 bytes of an 8-byte row, so
        // bytes 5 to 7 are checked.
        for (int k = (width + 1) / 2; k < stride; ++k) EXPECT_EQ(row[k], 0) << "padding byte " << k;
      }
    }
  }
}

// A read at the bitmap's own depth takes its bytes as they are, up to the width asked for.
TEST(GetDIBitsTest, AReadAtTheOwnDepthStopsAtTheWidth) {
  // All source bits are set, including the three past the 13th pixel, so the second byte must be
  // cut from 0xFF to 0xF8.
  Object<HBITMAP> mono(CreateBitmap(13, 2, 1, 1, Bytes(4, 0xFF)));
  EXPECT_EQ(ReadAs(mono.get(), 13, 2, 1).bits, (Bytes{0xFF, 0xF8, 0, 0, 0xFF, 0xF8, 0, 0}));
  // A width of 5 on the 13-pixel bitmap keeps only the top five bits of the first byte.
  EXPECT_EQ(ReadAs(mono.get(), 5, 2, 1).bits, (Bytes{0xF8, 0, 0, 0, 0xF8, 0, 0, 0}));
  // Every entry is the same, so a read that went through colours would lose the indexes, while a
  // plain copy keeps them.
  const RGBQUAD table[16] = {};
  DibSection four(3, 1, 4, table);
  ASSERT_TRUE(four.ok());
  // Sets the padding of the row too; the read must keep three nibbles and clear the rest.
  std::fill_n(four.Row(0), 4, 0xFF);
  EXPECT_EQ(ReadAs(four.get(), 3, 1, 4).bits, (Bytes{0xFF, 0xF0, 0, 0}));
  DibSection eight(3, 1, 8, table);
  ASSERT_TRUE(eight.ok());
  // The fourth byte is padding and must come back as 0, not 7.
  std::fill_n(eight.Row(0), 4, 0x07);
  EXPECT_EQ(ReadAs(eight.get(), 3, 1, 8).bits, (Bytes{7, 7, 7, 0}));
}

TEST(GetDIBitsTest, ShortBufferIsRefusedUntouched) {
  Object<HBITMAP> bitmap(ColorBitmap(2, 2, {kRed, kRed, kRed, kRed}));
  MemoryDc dc;
  BITMAPINFO info = MakeInfo(2, 2, 32);
  Bytes bits(16, 0xEE);
  SetLastError(ERROR_SUCCESS);
  // Two rows of two 32-bit pixels need 16 bytes, but the span offers only 12.
  EXPECT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, 2, std::span<BYTE>(bits).first(12), info, DIB_RGB_COLORS), 0);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  // Byte 12 is the first one past the span, so it must still hold its filler.
  EXPECT_EQ(bits[12], 0xEE);
}

}  // namespace
}  // namespace gdi_test
