// Multi-size icons: the bytes of each entry, the AND mask, which input makes which size, and the
// file read back through the extractor's own readers.
#include "imaging/icon_maker.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/exception.h"
#include "imaging/png_writer.h"
#include "platform/byte_order.h"
#include "platform/extract/extract.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Appends rows from top to bottom and four bytes per pixel, so pixel (x, y) starts at byte 4 * (y
// * side + x), which is where PixelOf looks for it.
extract::RgbaImage Picture(int side, const std::function<Rgba(int, int)>& pixel) {
  extract::RgbaImage image{side, side, {}};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const Rgba p = pixel(x, y);
      image.rgba.insert(image.rgba.end(), p.begin(), p.end());
    }
  return image;
}

Rgba PixelOf(const extract::RgbaImage& image, int x, int y) {
  const std::size_t at = 4 * (std::size_t(y) * std::size_t(image.width) + std::size_t(x));
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

// Encodes the picture and reads it back through IconPicturesOf, so a test starts from file bytes.
// The two EXPECT lines do not stop the test; at(0) throws when no picture came back, which keeps
// an empty list from being indexed.
imaging::IconPicture FromPng(const extract::RgbaImage& image) {
  auto read = imaging::IconPicturesOf(imaging::EncodePng(image.width, image.height, image.rgba));
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.pictures.size(), 1u);
  return std::move(read.pictures.at(0));
}

// The three flags default to off, so a call that names only sizes gets neither growing, nor
// classic entries, nor PNG for every size.
imaging::MadeIcon Make(const std::vector<imaging::IconPicture>& pictures, std::vector<int> sizes,
                       bool upscale = false, bool classic = false, bool png_all = false) {
  imaging::IconOptions options;
  options.sizes = std::move(sizes);
  options.upscale = upscale;
  options.classic = classic;
  options.png_all = png_all;
  return imaging::MakeIcon(pictures, options);
}

// A 32-bit icon image as the format lays it out, written out field by field.
Bytes Dib32(int side, const std::function<Rgba(int, int)>& pixel) {
  // A mask row holds one bit per pixel and is rounded up to whole 32-bit words: side 16 gives 47 /
  // 32 * 4 = 4 bytes, side 48 gives 79 / 32 * 4 = 8.
  const std::uint32_t mask_stride = std::uint32_t(side + 31) / 32 * 4;
  const std::uint32_t image_size = 4u * std::uint32_t(side * side) + mask_stride * std::uint32_t(side);
  Bytes out;
  // The height field is twice the side because it counts the colour rows and the mask rows
  // together.
  for (std::uint32_t v : {40u, std::uint32_t(side), std::uint32_t(2 * side)}) platform::AppendLE32(out, v);
  platform::AppendLE16(out, 1);
  platform::AppendLE16(out, 32);
  // No compression, then the byte count of colours and mask together (1024 + 64 = 1088 for side
  // 16); the resolution and colour count fields stay 0.
  for (std::uint32_t v : {0u, image_size, 0u, 0u, 0u, 0u}) platform::AppendLE32(out, v);
  // Rows are stored bottom first, and each pixel as blue, green, red, alpha.
  for (int y = side - 1; y >= 0; --y)
    for (int x = 0; x < side; ++x) {
      const Rgba p = pixel(x, y);
      // A clear pixel is written as four zeros whatever colour it had, so the (9, 9, 9, 0) of
      // kTwoByTwo is expected as black.
      if (p[3] == 0)
        out.insert(out.end(), {0, 0, 0, 0});
      else
        out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  for (int y = side - 1; y >= 0; --y) {
    Bytes row(mask_stride, 0);
    // The leftmost pixel of each group of eight is the highest bit: x = 9 sets 0x40 in byte 1.
    // Alpha 127 still sets the bit, 128 does not.
    for (int x = 0; x < side; ++x)
      if (pixel(x, y)[3] < 128) row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Every stored image of the file, decoded by the extractor, with its side and depth as stored.
struct ReadBack {
  int side;
  int depth;
  bool png;
  extract::RgbaImage pixels;
};
std::vector<ReadBack> ReadIco(const Bytes& ico) {
  const extract::MemoryFile file(ico);
  const auto icon = file.ReadStored(0);
  std::vector<ReadBack> out;
  // A file that the extractor cannot read gives an empty list, so callers assert the size before
  // they index it.
  if (!icon) return out;
  for (const auto& image : icon->images) {
    auto pixels = extract::DecodeStoredImage(image.bytes);
    // An image that fails to decode is reported and skipped. Later images then move down one
    // place, which the size checks of the callers catch.
    EXPECT_TRUE(pixels) << image.width;
    if (pixels) out.push_back({image.width, image.depth, image.png, std::move(*pixels)});
  }
  return out;
}

// Two by two: opaque red, half-transparent green, faint blue, nothing.
const std::function<Rgba(int, int)> kTwoByTwo = [](int x, int y) -> Rgba {
  // Indexed as y * 2 + x. Alphas 128 and 127 lie on either side of the mask threshold, and the
  // clear pixel has a colour that must not survive.
  constexpr std::array<Rgba, 4> kPixels = {
      {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 127}, {9, 9, 9, 0}}};
  return kPixels[std::size_t(y * 2 + x)];
};

TEST(IconMakerTest, TwoByTwoAlphaPictureGrowsToSixteenByWholeFactorsOnlyWhenAsked) {
  const std::vector<imaging::IconPicture> pictures{FromPng(Picture(2, kTwoByTwo))};
  // Growing is off here, and a 2 px input is too small for 16, so the size is reported in left_out
  // instead of being made.
  const imaging::MadeIcon without = Make(pictures, {16});
  EXPECT_TRUE(without.entries.empty());
  EXPECT_EQ(without.left_out, std::vector<int>{16});

  const imaging::MadeIcon grown = Make(pictures, {16}, true);
  ASSERT_EQ(grown.entries.size(), 1u);
  EXPECT_EQ(grown.entries[0].form, imaging::EntryForm::kDib32);
  // 16 is 8 times 2, so each input pixel becomes a plain 8 x 8 block with no blending: target
  // column 7 is still red and column 8 is already green.
  const Bytes expected = Dib32(16, [](int x, int y) { return kTwoByTwo(x / 8, y / 8); });
  EXPECT_EQ(grown.entries[0].bytes, expected);

  // 15 is no whole multiple of 2: left out even when growing.
  EXPECT_EQ(Make(pictures, {15}, true).left_out, std::vector<int>{15});
}

TEST(IconMakerTest, InputOfAWantedSizeIsTakenAsDrawnAndSmallerSizesAreAveragedFromIt) {
  // Each 3 x 3 block of the 48 px input holds one colour, weighted so that the 16 px mean is exact.
  const auto pixel = [](int x, int y) -> Rgba {
    // The largest products, 47 * 4 = 188, 47 * 5 = 235 and 6 * 30 = 180, fit a byte. Every third
    // column is clear but keeps its colour, so a mean that ignored alpha would show it.
    return {std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t((x + y) % 7 * 30),
            std::uint8_t(x % 3 == 2 ? 0 : 255)};
  };
  const std::vector<imaging::IconPicture> pictures{FromPng(Picture(48, pixel))};
  // The sizes are asked for in falling order and the entries are expected in rising order.
  const imaging::MadeIcon icon = Make(pictures, {48, 16});
  ASSERT_EQ(icon.entries.size(), 2u);
  EXPECT_EQ(icon.entries[0].side, 16);
  EXPECT_EQ(icon.entries[1].side, 48);
  // A size equal to the side of the input goes through no averaging, so its bytes match the
  // hand-built image exactly.
  EXPECT_EQ(icon.entries[1].bytes, Dib32(48, pixel));

  const auto back = ReadIco(imaging::EncodeIcoFile(icon.entries));
  ASSERT_EQ(back.size(), 2u);
  // Target (1, 0) covers source columns 3..5 and rows 0..2; column 5 has no alpha and no say.
  const Rgba mean = PixelOf(back[0].pixels, 1, 0);
  // Columns 3 and 4 hold reds 12 and 16 and give 14; counting the clear column 5, which holds 20,
  // would give 16.
  EXPECT_EQ(mean[0], (12 + 16) / 2);
  EXPECT_EQ(mean[1], 5);    // rows 0, 5, 10 -> 5
  EXPECT_EQ(mean[3], 170);  // two thirds of the columns opaque
}

TEST(IconMakerTest, MeansWeighColoursByAlphaAndTheMaskFollowsTheMean) {
  // 4 x 4 to 2 x 2: each block is red at alpha 200, blue at 100 and two clear pixels.
  const auto pixel = [](int x, int y) -> Rgba {
    // Position inside the 2 x 2 block: 0 is top left, 1 top right, and 2 and 3 are the clear
    // pixels below.
    const int at = (y % 2) * 2 + x % 2;
    return at == 0 ? Rgba{255, 0, 0, 200} : at == 1 ? Rgba{0, 0, 255, 100} : Rgba{0, 255, 0, 0};
  };
  const std::vector<imaging::IconPicture> pictures{FromPng(Picture(4, pixel))};
  const imaging::MadeIcon icon = Make(pictures, {2});
  ASSERT_EQ(icon.entries.size(), 1u);
  // The 2 x 2 result is 40 bytes of header, 16 of colours and 8 of mask, so the mask starts at
  // byte 56.
  const Bytes& dib = icon.entries[0].bytes;
  // The colours of the clear pixels do not bleed in: red 255*200/300, blue 255*100/300, alpha 300/4.
  EXPECT_EQ((Bytes(dib.begin() + 40, dib.begin() + 44)), (Bytes{85, 0, 170, 75}));
  // Alpha 75 is masked: the two pixels of each mask row, padded to 4 bytes.
  EXPECT_EQ((Bytes(dib.begin() + 56, dib.end())), (Bytes{0xC0, 0, 0, 0, 0xC0, 0, 0, 0}));
}

TEST(IconMakerTest, MaskIsSetWhereAlphaIsBelowHalfInEveryForm) {
  // Four alphas below 128 and then four at or above it, so each mask row must be 11110000 in
  // binary, which is 0xF0.
  constexpr std::array<std::uint8_t, 8> kAlphas = {0, 1, 126, 127, 128, 129, 200, 255};
  const auto pixel = [&](int x, int) -> Rgba { return {200, 100, 50, kAlphas[std::size_t(x)]}; };
  const std::vector<imaging::IconPicture> pictures{FromPng(Picture(8, pixel))};
  struct Case {
    imaging::EntryForm form;
    std::size_t mask_at;  // where the first mask row starts
  };
  const imaging::MadeIcon icon = Make(pictures, {8}, false, false, false);
  ASSERT_EQ(icon.entries.size(), 1u);
  // The colours follow the header and the table: 256 entries of 4 bytes and one byte per pixel at
  // 8 bits, 16 entries and half a byte per pixel at 4 bits. The 32-bit form has no table.
  for (const Case c :
       {Case{imaging::EntryForm::kDib32, 40 + 8 * 8 * 4}, Case{imaging::EntryForm::kDib8, 40 + 1024 + 8 * 8},
        Case{imaging::EntryForm::kDib4, 40 + 64 + 4 * 8}}) {
    // Encoding the picture directly tests each form by itself, without the choice of sizes that
    // Make goes through.
    const Bytes bytes = imaging::EncodeIconEntry(Picture(8, pixel), c.form).bytes;
    // One byte of mask bits per row is padded to 4, so eight rows add 32 bytes.
    ASSERT_EQ(bytes.size(), c.mask_at + 4 * 8) << int(c.form);
    for (int row = 0; row < 8; ++row) EXPECT_EQ(bytes[c.mask_at + 4 * std::size_t(row)], 0xF0) << int(c.form);
  }
  // A pixel of no alpha is black, one of alpha 1 keeps its colour.
  EXPECT_EQ((Bytes(icon.entries[0].bytes.begin() + 40, icon.entries[0].bytes.begin() + 48)),
            (Bytes{0, 0, 0, 0, 50, 100, 200, 1}));
}

TEST(IconMakerTest, ClassicEntriesTakeTheNearestStandardColourTiesToTheLowerIndex) {
  struct Case {
    Rgba color;
    imaging::EntryForm form;
    std::uint8_t index;
  };
  // The colours sit on or next to a border between two table colours: red 64 is 64 away from both
  // 0 and 128, grey 160 is 32 from both 128 and 192, and red 192 is 63 from 255 but 64 from 128.
  const Case cases[] = {
      {{64, 0, 0, 255}, imaging::EntryForm::kDib4, 0},       // black and maroon alike: the lower
      {{160, 160, 160, 255}, imaging::EntryForm::kDib4, 7},  // grey and silver alike
      {{192, 1, 0, 255}, imaging::EntryForm::kDib4, 9},      // red is nearer than maroon
      {{255, 255, 255, 255}, imaging::EntryForm::kDib4, 15},
      {{128, 0, 0, 255}, imaging::EntryForm::kDib8, 1},  // the first of the default colours
      {{192, 220, 192, 255}, imaging::EntryForm::kDib8, 8},
      {{250, 250, 250, 100}, imaging::EntryForm::kDib8, 0},  // masked
  };
  for (const Case& c : cases) {
    // With a single pixel, its index is in the first byte after the table, and both the colour row
    // and the mask row are 4 bytes long.
    const Bytes bytes = imaging::EncodeIconEntry(Picture(1, [&](int, int) { return c.color; }), c.form).bytes;
    const std::size_t table = c.form == imaging::EntryForm::kDib4 ? 16 : 256;
    ASSERT_EQ(bytes.size(), 40 + 4 * table + 4 + 4);
    // Byte 14 of the header is the bit count.
    EXPECT_EQ(platform::LoadLE16(bytes, 14), c.form == imaging::EntryForm::kDib4 ? 4 : 8);
    const std::uint8_t stored = bytes[40 + 4 * table];
    // At 4 bits the left pixel is in the high half of the byte, so the index has to be shifted
    // down.
    EXPECT_EQ(c.form == imaging::EntryForm::kDib4 ? stored >> 4 : stored, c.index) << int(c.color[0]);
  }
}

TEST(IconMakerTest, LargePngMakesEverySizeAndReadsBackAsMade) {
  // 1024 px: four quadrants, the top left one transparent, each a whole number of pixels at every size.
  const auto pixel = [](int x, int y) -> Rgba {
    if (x < 512 && y < 512) return {0, 0, 0, 0};
    if (y < 512) return {255, 0, 0, 255};
    return x < 512 ? Rgba{0, 128, 255, 255} : Rgba{10, 20, 30, 64};
  };
  const std::vector<imaging::IconPicture> pictures{FromPng(Picture(1024, pixel))};
  // The order is mixed and 32 is given twice, yet one set of 32 px entries is expected, sorted by
  // side.
  const imaging::MadeIcon icon = Make(pictures, {256, 16, 24, 32, 48, 64, 128, 32}, false, true);
  std::vector<std::pair<int, imaging::EntryForm>> forms;
  for (const auto& e : icon.entries) forms.emplace_back(e.side, e.form);
  using F = imaging::EntryForm;
  // With classic on, the 8-bit and 4-bit forms appear at 16, 32 and 48 only, each after the 32-bit
  // form of its side. At 256 the entry becomes a PNG.
  const std::vector<std::pair<int, F>> expected = {
      {16, F::kDib32}, {16, F::kDib8},   {16, F::kDib4},  {24, F::kDib32}, {32, F::kDib32},
      {32, F::kDib8},  {32, F::kDib4},   {48, F::kDib32}, {48, F::kDib8},  {48, F::kDib4},
      {64, F::kDib32}, {128, F::kDib32}, {256, F::kPng}};
  EXPECT_EQ(forms, expected);
  const Bytes ico = imaging::EncodeIcoFile(icon.entries);
  const auto back = ReadIco(ico);
  ASSERT_EQ(back.size(), expected.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    const int side = expected[i].first;
    EXPECT_EQ(back[i].side, side);
    EXPECT_EQ(back[i].depth, expected[i].second == F::kDib8 ? 8 : expected[i].second == F::kDib4 ? 4 : 32);
    EXPECT_EQ(back[i].png, expected[i].second == F::kPng);
    const bool classic = expected[i].second == F::kDib8 || expected[i].second == F::kDib4;
    const auto scaled = [&](int x, int y) {
      // Finds the input pixel where the target pixel begins: at side 48, column 24 maps to 24 *
      // 1024 / 48 = 512, the first column of the right half.
      Rgba p = pixel(x * 1024 / side, y * 1024 / side);
      if (classic)
        p = p[3] < 128 ? Rgba{0, 0, 0, 0} : Rgba{255, 0, 0, 255};  // the other colours differ by table
      return p;
    };
    for (const auto& [x, y] : {std::pair{0, 0}, {side - 1, 0}, {side / 2, 0}, {side - 1, side - 1}}) {
      // For classic entries this leaves the samples in the upper half, which are clear at the left
      // and pure red at the right; both tables return that red exactly.
      if (classic && x >= side / 2 && y >= side / 2) continue;
      if (classic && x < side / 2 && y >= side / 2) continue;
      EXPECT_EQ(PixelOf(back[i].pixels, x, y), scaled(x, y)) << side << " at " << x << "," << y;
    }
  }
  // The directory: 256 is stored as 0, offsets follow one another.
  EXPECT_EQ(platform::LoadLE16(ico, 4), expected.size());
  // The directory starts with 6 bytes and has 16 per entry, so the last of 13 begins at 6 + 16 *
  // 12 = 198.
  const std::size_t last = 6 + 16 * (expected.size() - 1);
  EXPECT_EQ(ico[last], 0);
  // Bytes 8 and 12 of an entry hold the image's size and offset. For the last image they must add
  // up to the file length, so nothing follows it.
  EXPECT_EQ(platform::LoadLE32(ico, last + 8) + platform::LoadLE32(ico, last + 12), ico.size());
}

TEST(IconMakerTest, EachSizeComesFromTheSmallestLargerInputAndTheFirstOfASide) {
  const auto solid = [](std::uint8_t v) { return [v](int, int) { return Rgba{v, v, v, 255}; }; };
  std::vector<imaging::IconPicture> pictures;
  // Each input is one solid grey, so the value read back names its source even after scaling. The
  // two 40 px inputs, 2 and 4, show which duplicate wins.
  for (const auto& [side, value] : {std::pair{64, 1}, {40, 2}, {300, 3}, {40, 4}})
    pictures.emplace_back(Picture(side, solid(std::uint8_t(value))));
  const imaging::MadeIcon icon = Make(pictures, {32, 40, 48, 256});
  ASSERT_EQ(icon.entries.size(), 4u);
  const auto back = ReadIco(imaging::EncodeIcoFile(icon.entries));
  std::vector<std::pair<int, int>> made;
  for (const auto& b : back) made.emplace_back(b.side, PixelOf(b.pixels, 0, 0)[0]);
  // 32 comes from the first 40 and not from 64 or 300, 40 is taken at its own size, 48 needs the
  // 64, and 256 needs the 300.
  EXPECT_EQ(made, (std::vector<std::pair<int, int>>{{32, 2}, {40, 2}, {48, 1}, {256, 3}}));
}

TEST(IconMakerTest, PicturesOfFilesAreTakenByContent) {
  // An .ico of 16 px at 4 and 32 bits gives its deepest image; a .bmp is opaque; others are refused.
  const auto pixel = [](int x, int y) -> Rgba {
    return {std::uint8_t(x * 16), std::uint8_t(y * 16), 0, 255};
  };
  const std::vector<imaging::IconEntry> entries = {
      imaging::EncodeIconEntry(Picture(16, pixel), imaging::EntryForm::kDib4),
      imaging::EncodeIconEntry(Picture(16, pixel), imaging::EntryForm::kDib32)};
  const auto ico = imaging::IconPicturesOf(imaging::EncodeIcoFile(entries));
  ASSERT_EQ(ico.pictures.size(), 1u);
  // The 4-bit entry comes first in the file and could not hold these colours, so equal pixels show
  // that the 32-bit one was used.
  EXPECT_EQ(ico.pictures[0].At(16)->rgba, Picture(16, pixel).rgba);

  // The pixel offset at byte 10 is 54: 14 bytes of file header and the 40-byte bitmap header.
  Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  for (std::uint32_t v : {40u, 2u, 2u}) platform::AppendLE32(bmp, v);
  platform::AppendLE16(bmp, 1);
  platform::AppendLE16(bmp, 24);
  for (int i = 0; i < 6; ++i) platform::AppendLE32(bmp, 0);
  // Two pixels of three bytes are padded to 8 per row. The bottom row is stored first and blue
  // leads, so 7, 8, 9 in the second row becomes the top left pixel 9, 8, 7.
  bmp.insert(bmp.end(), {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  const auto picture = imaging::IconPicturesOf(bmp);
  ASSERT_EQ(picture.pictures.size(), 1u);
  EXPECT_EQ(picture.pictures[0].At(2)->rgba,
            (Bytes{9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));

  const Bytes png = imaging::EncodePng(2, 2, Bytes(16, 255));
  struct Refused {
    Bytes bytes;
    const char* error;
  };
  // Forty bytes of the PNG still hold the signature and the whole 33-byte header, so the last case
  // is known as a PNG and refused as damaged, not as an unknown type.
  const Refused refused[] = {
      {imaging::EncodePng(3, 2, Bytes(24, 255)), "is 3 x 2 pixels; icons are square"},
      {Bytes{'h', 'e', 'l', 'l', 'o'}, "is not a PNG, .bmp or .ico file"},
      {Bytes(png.begin(), png.begin() + 40), "is a damaged picture"},
  };
  for (const Refused& r : refused) {
    const auto read = imaging::IconPicturesOf(r.bytes);
    EXPECT_TRUE(read.pictures.empty());
    EXPECT_EQ(read.error, r.error);
  }
}

TEST(IconMakerTest, PictureTooLargeToHoldIsScaledWhileReadAgainForEachSize) {
  // 2048 px, its left half opaque white, its right half clear: every size keeps the halves.
  extract::RgbaImage large{2048, 2048, {}};
  large.rgba.assign(4 * 2048 * 2048, 0);
  for (int y = 0; y < 2048; ++y)
    std::fill_n(large.rgba.begin() + 4 * std::ptrdiff_t(y) * 2048, 4 * 1024, std::uint8_t(255));
  const auto read = imaging::IconPicturesOf(imaging::EncodePng(2048, 2048, large.rgba));
  ASSERT_EQ(read.pictures.size(), 1u);
  EXPECT_EQ(read.pictures[0].Side(), 2048);
  // 256 divides 2048 but 48 does not: a target pixel then spans 42 2/3 columns. The border at 1024
  // still falls between targets 23 and 24, so neither side may pick up the other.
  const imaging::MadeIcon icon = Make(read.pictures, {256, 48});
  const auto back = ReadIco(imaging::EncodeIcoFile(icon.entries));
  ASSERT_EQ(back.size(), 2u);
  for (const auto& b : back) {
    EXPECT_EQ(PixelOf(b.pixels, b.side / 2 - 1, 3), (Rgba{255, 255, 255, 255})) << b.side;
    EXPECT_EQ(PixelOf(b.pixels, b.side / 2, 3), (Rgba{0, 0, 0, 0})) << b.side;
  }
}

TEST(IconMakerTest, PngAllWritesEveryTrueColourEntryAsPng) {
  const std::vector<imaging::IconPicture> pictures{FromPng(Picture(2, kTwoByTwo))};
  // Classic is on too, but 1 and 2 are not sides that get classic forms, so there is one entry per
  // size.
  const imaging::MadeIcon icon = Make(pictures, {1, 2}, false, true, true);
  ASSERT_EQ(icon.entries.size(), 2u);
  for (const auto& e : icon.entries) EXPECT_EQ(e.form, imaging::EntryForm::kPng);
  const auto back = ReadIco(imaging::EncodeIcoFile(icon.entries));
  ASSERT_EQ(back.size(), 2u);
  // Alphas 128 and 127 come back unchanged, while the clear pixel loses its 9, 9, 9 and is stored
  // as zeros.
  EXPECT_EQ(back[1].pixels.rgba, (Bytes{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 127, 0, 0, 0, 0}));
  // 256 is the largest side an entry can have, so 257 must throw and not be written with a wrapped
  // side byte.
  EXPECT_THROW(imaging::EncodeIconEntry(Picture(257,
                                                [](int, int) {
                                                  return Rgba{1, 2, 3, 4};
                                                }),
                                        imaging::EntryForm::kDib32),
               imaging::EInvalidGraphic);
}

}  // namespace

namespace {

// `png` with a chunk of `type` and `data` put before its first IDAT (the check value left 0).
Bytes WithChunk(const Bytes& png, const char* type, const Bytes& data) {
  // The length is four bytes, highest first, and only the lowest is filled in, so data must be
  // shorter than 256 bytes.
  Bytes chunk = {0, 0, 0, std::uint8_t(data.size())};
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  chunk.insert(chunk.end(), 4, 0);
  Bytes out = png;
  out.insert(out.begin() + 8 + 25, chunk.begin(), chunk.end());  // after the signature and IHDR
  return out;
}

TEST(IconMakerTest, PngDrawnAtItsSizeIsStoredAsItIsOnlyWhereItHoldsThePixelsAsMade) {
  const auto pixel = [](int x, int y) -> Rgba {
    // Alpha runs from 1 to 255 and is never 0. A coloured clear pixel would force the picture to
    // be encoded again and spoil the byte comparison below.
    return {std::uint8_t(x), std::uint8_t(y), 7, std::uint8_t(1 + (x + y) % 255)};
  };
  const Bytes rgba_png = imaging::EncodePng(256, 256, Picture(256, pixel).rgba);
  struct Case {
    const char* what;
    Bytes png;
    bool fit;
  };
  Bytes interlaced = rgba_png;
  // The header fields begin at byte 16: width, height, depth at 24, colour type at 25 and
  // interlace at 28. The pixel data and the header's check value stay as they were.
  interlaced[28] = 1;
  Bytes palette = rgba_png;
  palette[25] = 3;
  Bytes trailing = rgba_png;
  trailing.push_back(0);
  // Text does not touch the colours, and its check value of 0 does not count against it. Gamma and
  // a profile change how the colours are shown, so those files cannot stand for the plain pixels.
  // The last case loses half of the 12-byte closing chunk.
  const Case cases[] = {
      {"plain RGBA", rgba_png, true},
      {"with text", WithChunk(rgba_png, "tEXt", {'a', 0, 'b'}), true},
      {"with gamma", WithChunk(rgba_png, "gAMA", {0, 0, 0xB1, 0x8F}), false},
      {"with a profile", WithChunk(rgba_png, "iCCP", {'p', 0, 0}), false},
      {"animated", WithChunk(rgba_png, "acTL", {0, 0, 0, 2, 0, 0, 0, 0}), false},
      {"interlaced", interlaced, false},
      {"palette", palette, false},
      {"bytes after its end", trailing, false},
      {"cut short", Bytes(rgba_png.begin(), rgba_png.end() - 6), false},
  };
  for (const Case& c : cases) EXPECT_EQ(imaging::PngFitAsEntry(c.png), c.fit) << c.what;

  // Stored as it is at its own size (with --png-all too), encoded again where scaled.
  const std::vector<imaging::IconPicture> pictures{FromPng(Picture(256, pixel))};
  const imaging::MadeIcon icon = Make(pictures, {128, 256}, false, false, true);
  ASSERT_EQ(icon.entries.size(), 2u);
  // The entry must be the input file byte for byte; 128 has to be scaled, so no input bytes exist
  // for it.
  EXPECT_EQ(icon.entries[1].bytes, rgba_png);
  EXPECT_NE(icon.entries[0].bytes.size(), 0u);
  // A PNG whose clear pixels have colours is encoded again, with them black.
  const auto coloured = [](int x, int) -> Rgba { return {200, 100, 50, std::uint8_t(x % 2 ? 255 : 0)}; };
  const std::vector<imaging::IconPicture> clear{FromPng(Picture(256, coloured))};
  const imaging::MadeIcon again = Make(clear, {256});
  ASSERT_EQ(again.entries.size(), 1u);
  EXPECT_NE(again.entries[0].bytes, imaging::EncodePng(256, 256, Picture(256, coloured).rgba));
  const auto back = ReadIco(imaging::EncodeIcoFile(again.entries));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(PixelOf(back[0].pixels, 0, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(PixelOf(back[0].pixels, 1, 0), (Rgba{200, 100, 50, 255}));
}

}  // namespace

namespace {

TEST(IconMakerTest, LargePictureFoundDamagedWhenItsRowsAreReadIsNamedAndMakesNothing) {
  extract::RgbaImage noise{2048, 2048, {}};
  noise.rgba.resize(4 * 2048 * 2048);
  // Fixed-seed noise, with the unsigned state wrapping at 32 bits, gives the same picture on each
  // run. It hardly compresses, so half of the file ends well inside the pixel rows.
  std::uint32_t state = 1;
  for (std::uint8_t& b : noise.rgba) b = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
  const Bytes png = imaging::EncodePng(2048, 2048, noise.rgba);
  auto cut = imaging::IconPicturesOf(Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)));
  ASSERT_EQ(cut.pictures.size(), 1u);  // its header is sound
  std::vector<imaging::IconPicture> pictures{FromPng(Picture(16, [](int, int) {
    return Rgba{1, 1, 1, 255};
  }))};
  pictures.push_back(std::move(cut.pictures[0]));
  // 16 can be made from the first picture, but 32 needs the large one, whose rows fail when read.
  // The result names its index, 1, and drops the 16 px entry as well.
  const imaging::MadeIcon icon = Make(pictures, {16, 32});
  EXPECT_EQ(icon.damaged, std::optional<std::size_t>(1));
  EXPECT_TRUE(icon.entries.empty());
  // Here the 16 px picture serves the only size, so the damage in the other one does not show.
  EXPECT_FALSE(Make(pictures, {16}).damaged);
}

}  // namespace

namespace {

TEST(IconMakerTest, PictureKeptAsItsPngFileMakesEverySizeAsTheHeldPictureDoes) {
  const auto pixel = [](int x, int y) -> Rgba {
    // The clear pixels are black, which lets the file be kept as it is. The other alphas run from
    // 52 to 228 and so cross the mask threshold, reaching 128 at column 22.
    if (x < 3 || y > 44) return {0, 0, 0, 0};
    return {std::uint8_t(x * 5), std::uint8_t(y * 5), 90, std::uint8_t(40 + x * 4)};
  };
  const Bytes png = imaging::EncodePng(48, 48, Picture(48, pixel).rgba);
  auto kept = imaging::CheckedPngPictures(48, png);
  ASSERT_EQ(kept.pictures.size(), 1u);
  // No held pixels means that the picture is still its PNG file; without this check both sides of
  // the comparison could be decoded pictures.
  ASSERT_EQ(kept.pictures[0].Pixels(), nullptr);
  const std::vector<imaging::IconPicture> as_file{std::move(kept.pictures[0])};
  const std::vector<imaging::IconPicture> held{FromPng(Picture(48, pixel))};
  ASSERT_NE(held[0].Pixels(), nullptr);
  struct Case {
    const char* what;
    std::vector<int> sizes;
    bool upscale, classic, png_all;
  };
  // The cases cover a file that must be decoded at its own size, one that can be stored as it is,
  // one both averaged down and doubled to 96, and PNG for scaled and unscaled sizes alike.
  for (const Case& c : std::vector<Case>{{"as a bitmap", {48}, false, false, false},
                                         {"stored, with classic entries", {48}, false, true, true},
                                         {"scaled down and grown", {16, 32, 48, 96}, true, false, false},
                                         {"every entry PNG", {24, 48}, false, false, true}}) {
    const imaging::MadeIcon a = Make(as_file, c.sizes, c.upscale, c.classic, c.png_all);
    const imaging::MadeIcon b = Make(held, c.sizes, c.upscale, c.classic, c.png_all);
    ASSERT_EQ(a.entries.size(), b.entries.size()) << c.what;
    for (std::size_t i = 0; i < a.entries.size(); ++i) EXPECT_EQ(a.entries[i].bytes, b.entries[i].bytes) << c.what;
  }
  // A file with colours under its clear pixels, or one that does not decode, is not kept as it is.
  const auto hidden = [](int x, int) -> Rgba { return {200, 0, 0, std::uint8_t(x % 2 ? 255 : 0)}; };
  const auto coloured = imaging::CheckedPngPictures(8, imaging::EncodePng(8, 8, Picture(8, hidden).rgba));
  ASSERT_EQ(coloured.pictures.size(), 1u);
  // Colours under clear pixels are no error: the picture is accepted, but held decoded.
  EXPECT_NE(coloured.pictures[0].Pixels(), nullptr);
  // Twenty bytes reach past the 12-byte closing chunk into the one before it, so the pixel data
  // itself is incomplete.
  const auto cut = imaging::CheckedPngPictures(48, Bytes(png.begin(), png.end() - 20));
  EXPECT_TRUE(cut.pictures.empty());
  EXPECT_EQ(cut.error, "is a damaged picture");
}

}  // namespace
