// Pictures of every shape the extractor takes: RLE8 and RLE4 bitmaps with their codes, 12-byte core
// headers, bottom-up and top-down rows, interlaced PNGs of awkward sizes, and sides up to 32,768
// pixels, each scaled to 32 x 32 while it is read.
#include <functional>
#include <vector>

#include "platform/extract/picture.h"
#include "tests/platform/extract/extract_test_support.h"

namespace extract_test {
namespace {

using ColorAt = std::function<std::uint32_t(int x, int y)>;

// The one icon of a file, checked pixel for pixel (all opaque unless `masked` says otherwise).
void ExpectIcon(const Bytes& file, const ColorAt& color, const std::function<bool(int, int)>& masked = {}) {
  const Extracted got = ExtractAll(file);
  ASSERT_EQ(got.count, 1u);
  ASSERT_TRUE(got.icons.at(0));
  const IconPixels pixels = ReadIcon(got.icons[0].get());
  ASSERT_EQ(pixels.width, 32);
  ASSERT_EQ(pixels.height, 32);
  int wrong = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool mask = masked ? masked(x, y) : false;
      if ((pixels.At(x, y) != color(x, y) || pixels.Masked(x, y) != mask) && ++wrong <= 5)
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << pixels.At(x, y) << " mask "
                      << pixels.Masked(x, y) << ", expected " << color(x, y) << " mask " << mask;
    }
  }
  EXPECT_EQ(wrong, 0);
}

std::uint32_t Count(const Bytes& file) { return ExtractAll(file).count; }

// Index i of the run-length tables: 0 is a grey that no code writes, so the pixels the codes skip
// show it.
std::uint32_t TableColor(int i) {
  return i == 0 ? Rgb(90, 90, 90) : Rgb(std::uint8_t(i * 20), std::uint8_t(250 - i * 9), std::uint8_t(i * 3));
}
std::vector<std::uint32_t> Table(int n) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(TableColor(i));
  return out;
}

// The expected indexes of a 32 x 32 picture, top row 0, all 0 until set.
struct Indexes {
  std::vector<int> at = std::vector<int>(32 * 32, 0);
  void Set(int x, int y, int i) { at[std::size_t(y) * 32 + x] = i; }
  void Run(int x, int y, int n, int i) {
    for (int k = 0; k < n && x + k < 32; ++k) Set(x + k, y, i);
  }
  ColorAt Colors() const {
    return [copy = at](int x, int y) { return TableColor(copy[std::size_t(y) * 32 + x]); };
  }
};

TEST(RunLengthTest, Rle8RunsAbsoluteRunsDeltasAndEnds) {
  // Stored rows go bottom up: stored row r is picture row 31 - r.
  const Bytes codes = {10, 1, 0, 3, 2, 3, 4, 0,
                       19, 5, 0, 0,              // row 0: a run, an odd absolute run and its pad, a run
                       40, 2, 0, 0,              // row 1: a run cut at the edge
                       0,  2, 5, 2, 3, 3, 0, 0,  // a delta down two rows and right five, a run
                       0,  4, 6, 7, 8, 9, 0, 1,  // row 5: an even absolute run, then the end of the picture
                       7,  7};                   // after the end: ignored
  Indexes want;
  want.Run(0, 31, 10, 1);
  want.Set(10, 31, 2), want.Set(11, 31, 3), want.Set(12, 31, 4);
  want.Run(13, 31, 19, 5);
  want.Run(0, 30, 32, 2);
  want.Run(5, 27, 3, 3);
  for (int i = 0; i < 4; ++i) want.Set(i, 26, 6 + i);
  ExpectIcon(RleBmpFile(32, 32, 8, Table(10), codes), want.Colors());
}

TEST(RunLengthTest, Rle4AlternatesTheTwoIndexesOfARun) {
  const Bytes codes = {7, 0x12, 0,  5, 0x34, 0x56, 0x70, 0,    3, 0x99, 0,
                       0,  // row 0: 1 2 1 2 1 2 1, then 3 4 5 6 7 (padded), then 9 9 9
                       0, 2,    30, 0, 4,    0xAB, 0,    0,  // row 1: a delta right, a run cut at the edge
                       0, 2,    0,  1, 0,    4,    0xCD, 0xEF, 0, 1};  // row 2: a delta down to row 3, an
                                                                       // absolute run of 4, the end
  Indexes want;
  for (int i = 0; i < 7; ++i) want.Set(i, 31, i % 2 ? 2 : 1);
  for (int i = 0; i < 5; ++i) want.Set(7 + i, 31, 3 + i);
  want.Run(12, 31, 3, 9);
  want.Set(30, 30, 10), want.Set(31, 30, 11);
  want.Set(0, 28, 12), want.Set(1, 28, 13), want.Set(2, 28, 14), want.Set(3, 28, 15);
  ExpectIcon(RleBmpFile(32, 32, 4, Table(16), codes), want.Colors());
}

// Data that ends before its last row, without an end of picture, was cut short: the missing rows
// are not the picture's. Data that stops on the last row, or ends the picture early, is whole.
TEST(RunLengthTest, DataCutShortIsRefusedWhereWholeDataIsNot) {
  for (const Bytes& codes : {Bytes{8, 1}, Bytes{8, 1, 0, 0, 0, 6, 1}, Bytes{8, 1, 0, 0, 0, 2, 1}, Bytes{8, 1, 0}}) {
    SCOPED_TRACE(codes.size());
    const Bytes file = RleBmpFile(32, 32, 8, Table(2), codes);
    const extract::MemoryFile refused(file);
    EXPECT_EQ(refused.Count(), 0u);
    EXPECT_EQ(refused.Refusal().cause, formats::Cause::kCutShort);
  }
  Bytes last_row;  // every row but the last ended by its end of line, the last by the data's end
  for (int row = 0; row < 31; ++row) last_row.insert(last_row.end(), {32, 1, 0, 0});
  last_row.insert(last_row.end(), {32, 1});
  Indexes every;
  for (int y = 0; y < 32; ++y) every.Run(0, y, 32, 1);
  ExpectIcon(RleBmpFile(32, 32, 8, Table(2), last_row), every.Colors());
  Indexes first;
  first.Run(0, 31, 8, 1);
  ExpectIcon(RleBmpFile(32, 32, 8, Table(2), {8, 1, 0, 1}), first.Colors());
}

// A file cut to half its length, RLE or not, is refused as cut short; so is one whose pixels start
// inside its own colour table. Above 8 bits the table is not read, so a long one is no fault.
TEST(BitmapFileTest, CutShortOrShiftedPixelsAreRefusedWithTheirCause) {
  Bytes rle_codes;
  for (int row = 0; row < 32; ++row) rle_codes.insert(rle_codes.end(), {16, 1, 16, 2, 0, 0});
  rle_codes.insert(rle_codes.end(), {0, 1});
  const Bytes rle = RleBmpFile(32, 32, 8, Table(3), rle_codes);
  Dib plain;
  plain.bpp = 8;
  plain.table = Table(256);
  Bytes into_table = BmpFile(plain);
  Patch32(into_table, 10, 14 + 40 + 4 * 16);  // the pixels said to start at entry 16 of 256
  const struct {
    const char* name;
    Bytes file;
    formats::Cause cause;
  } cases[] = {
      {"RLE8 cut to half", Bytes(rle.begin(), rle.begin() + std::ptrdiff_t(rle.size() / 2)), formats::Cause::kCutShort},
      {"plain cut to half", Bytes(into_table.begin(), into_table.begin() + std::ptrdiff_t(into_table.size() / 2)),
       formats::Cause::kCutShort},
      {"pixels inside the table", into_table, formats::Cause::kPixelsInHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const extract::MemoryFile file(c.file);
    EXPECT_EQ(file.Count(), 0u);
    EXPECT_EQ(file.Refusal().cause, c.cause) << formats::Describe(file.Refusal());
  }

  Dib wide;
  wide.bpp = 24;
  wide.pixel = [](int, int) { return Rgb(10, 20, 30); };
  wide.table = Table(300);  // a table of 300 colours before the pixels, as some writers leave it
  wide.colors_used = 300;
  ExpectIcon(BmpFile(wide), [](int, int) { return Rgb(10, 20, 30); });
}

TEST(RunLengthTest, TopDownRowsAndDeltasPastThePicture) {
  // Top-down: stored row 0 is the top row. A delta past the last row ends the picture.
  const Bytes codes = {32, 1, 0, 0, 0, 2, 0, 200, 32, 2};
  Indexes want;
  want.Run(0, 0, 32, 1);
  ExpectIcon(RleBmpFile(32, 32, 8, Table(3), codes, true), want.Colors());
}

TEST(RunLengthTest, HugePictureOfFewCodesIsTakenCheaply) {
  // 32,768 x 2,048 pixels (the whole pixel budget) in a few bytes: a run at the bottom left, then
  // the end. Every work step follows a code or a target row, never each pixel of the picture.
  const Bytes codes = {100, 1, 0, 1};
  // 100 of 32,768 columns of the bottom row: too little to tip any target pixel.
  ExpectIcon(RleBmpFile(32768, 2048, 8, Table(2), codes), [](int, int) { return TableColor(0); });
}

TEST(CoreHeaderTest, BitmapsWithCoreHeadersAndThreeByteTables) {
  Dib indexed;
  indexed.width = indexed.height = 32;
  indexed.bpp = 8;
  indexed.table = Table(256);
  indexed.pixel = [](int x, int y) { return std::uint32_t(x * 7 + y) % 256; };
  ExpectIcon(CoreBmpFile(indexed), [](int x, int y) { return TableColor((x * 7 + y) % 256); });

  Dib direct;
  direct.width = direct.height = 16;
  direct.bpp = 24;
  direct.pixel = [](int x, int y) { return Rgb(std::uint8_t(x * 16), std::uint8_t(y * 16), 3); };
  ExpectIcon(CoreBmpFile(direct),
             [](int x, int y) { return Rgb(std::uint8_t(x / 2 * 16), std::uint8_t(y / 2 * 16), 3); });
}

TEST(CoreHeaderTest, IconImageWithACoreHeaderKeepsItsMask) {
  Dib dib;
  dib.width = dib.height = 32;
  dib.bpp = 4;
  dib.table = Table(16);
  dib.pixel = [](int x, int y) { return std::uint32_t(x + y) % 16; };
  dib.transparent = [](int x, int) { return x < 4; };
  ExpectIcon(
      IcoFile({Entry{32, 32, 4, 0, CoreIconImage(dib)}}),
      [](int x, int y) { return TableColor((x + y) % 16); }, [](int x, int) { return x < 4; });
}

std::uint32_t Block(int x, int y) {
  return Rgb(std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t(x ^ y));
}

TEST(LargePictureTest, WideAndTallPicturesAreAveragedDown) {
  struct Case {
    const char* name;
    int width, height, bpp;
    bool top_down;
  };
  for (const Case& c : {Case{"2048 x 1024, bottom-up", 2048, 1024, 24, false},
                        Case{"2048 x 1024, top-down", 2048, 1024, 24, true},
                        Case{"32768 x 64", 32768, 64, 24, false}, Case{"64 x 32768", 64, 32768, 16, false}}) {
    SCOPED_TRACE(c.name);
    // Uniform blocks of one target pixel each, so their averages are exact.
    const int bw = c.width / 32, bh = c.height / 32;
    Dib dib;
    dib.width = c.width;
    dib.height = c.height;
    dib.bpp = c.bpp;
    if (c.bpp == 16) {
      // 5-5-5: block (x, y) stores red x and green y, each widened as v << 3 | v >> 2.
      dib.pixel = [=](int x, int y) { return std::uint32_t((x / bw) << 10 | (y / bh) << 5 | 31); };
      ExpectIcon(BmpFile(dib, c.top_down), [](int x, int y) {
        const auto widen = [](int v) { return std::uint8_t(v << 3 | v >> 2); };
        return Rgb(widen(x), widen(y), 255);
      });
    } else {
      dib.pixel = [=](int x, int y) { return Block(x / bw, y / bh); };
      ExpectIcon(BmpFile(dib, c.top_down), Block);
    }
  }
}

TEST(LargePictureTest, SidesUpTo32768) {
  const auto strip = [](int width, int height) {
    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bpp = 8;
    dib.table = Table(2);
    dib.colors_used = 2;
    dib.pixel = [](int, int) { return 1u; };
    return BmpFile(dib);
  };
  EXPECT_EQ(Count(strip(32768, 1)), 1u);
  EXPECT_EQ(Count(strip(1, 32768)), 1u);
  EXPECT_EQ(Count(strip(32769, 1)), 0u);
  EXPECT_EQ(Count(strip(1, 32769)), 0u);
  for (const int side : {32768, 32769}) {
    const Bytes png = SolidPng(side, 1, 0xFF102030u);
    EXPECT_EQ(Count(IcoFile({Entry{0, 0, 32, 0, png}})), side == 32768 ? 1u : 0u) << side;
  }
}

TEST(LargePictureTest, LargePngIsAveragedDown) {
  Png png;
  png.width = 4096;
  png.height = 64;
  png.color_type = PNG_COLOR_TYPE_RGB;
  png.sample = [](int x, int y, int c) {
    const std::uint32_t v = Block(x / 128, y / 2);
    return (v >> (16 - 8 * c)) & 0xFF;
  };
  ExpectIcon(IcoFile({Entry{0, 0, 32, 0, PngBytes(png)}}),
             [](int x, int y) { return 0xFF000000u | Block(x, y); });
}

// Interlaced passes come as they are stored; some passes are empty in small images.
TEST(InterlacedPngTest, EverySizeOfPasses) {
  const auto color = [](int x, int y) {
    return Rgb(std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t(x * y));
  };
  for (const auto& size :
       {std::pair{1, 1}, std::pair{2, 7}, std::pair{5, 3}, std::pair{13, 17}, std::pair{64, 64}}) {
    const int width = size.first, height = size.second;
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    // 64 x 64 is of 2 x 2 blocks, which average to their colour; smaller sizes are replicated up,
    // target x taking source x * width / 32.
    const int block = width > 32 ? 2 : 1;
    Png png;
    png.width = width;
    png.height = height;
    png.color_type = PNG_COLOR_TYPE_RGB;
    png.interlaced = true;
    png.sample = [&](int x, int y, int c) { return (color(x / block, y / block) >> (16 - 8 * c)) & 0xFF; };
    ExpectIcon(IcoFile({Entry{32, 32, 32, 0, PngBytes(png)}}), [&](int x, int y) {
      return 0xFF000000u | (block == 2 ? color(x, y) : color(x * width / 32, y * height / 32));
    });
  }
}

// The decoder other readers of icon files use: straight colours at the size asked for, the mask
// where alpha is below 128, and no target larger than the largest icon.
TEST(PublicPngDecoderTest, ScalesToTheSizeAskedFor) {
  const Bytes png = SolidPng(4, 4, 0x7F336699u);
  const auto picture = extract::DecodePng(png, 8, 2);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 8);
  EXPECT_EQ(picture->height, 2);
  EXPECT_TRUE(picture->alpha);
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 16; ++i) expected.insert(expected.end(), {0x99, 0x66, 0x33, 0x7F});
  EXPECT_EQ(picture->bgra, expected);
  EXPECT_EQ(picture->mask, std::vector<std::uint8_t>(16, 255));
  EXPECT_TRUE(extract::DecodePng(png, 256, 256));
  EXPECT_FALSE(extract::DecodePng(png, 257, 1));
  EXPECT_FALSE(extract::DecodePng(png, 0, 1));
  EXPECT_FALSE(extract::DecodePng(Bytes(png.begin(), png.end() - 30), 8, 2));
}

}  // namespace
}  // namespace extract_test
