// Decoding icon images (DIBs of every depth, PNGs of every colour type) and scaling them to 32 x 32,
// checked pixel for pixel through one-entry .ico files.
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/extract/extract_test_support.h"

namespace extract_test {
namespace {

// Rgb leaves the top byte 0, so an image built from these two colours carries no alpha and keeps
// its colours, where a mix with alpha would turn them to 0.
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
constexpr std::uint32_t kBlack = 0;

// The one icon of a one-entry .ico file of `image`.
IconPixels PixelsOfIco(const Bytes& image) {
  // The directory says 32 x 32 at 32 bits whatever `image` really is. The scaling tests pass sides
  // such as 16, 48 or 64 through here, so their expected pixels hold only if the size is read from
  // the image itself.
  Extracted got = ExtractAll(IcoFile({Entry{32, 32, 32, 0, image}}));
  // No failure is raised here. The caller gets a default IconPixels, which ExpectPixels then
  // measures against 32 x 32 before it reads a pixel.
  if (got.count != 1 || !got.icons.at(0)) return {};
  return ReadIcon(got.icons[0].get());
}

using Expected = std::function<std::uint32_t(int x, int y)>;

// Compares the whole 32-bit value, alpha byte included, so `color` must give 0 there for images
// without alpha and 255 for opaque PNGs. The ASSERT lines leave this function only; the calling
// test goes on to its next statement.
void ExpectPixels(const IconPixels& got, const Expected& color, const std::function<bool(int, int)>& masked) {
  ASSERT_EQ(got.width, 32);
  ASSERT_EQ(got.height, 32);
  int wrong = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (got.At(x, y) != color(x, y) || got.Masked(x, y) != masked(x, y)) {
        // Details are printed for the first five wrong pixels, as a wrong stride or row order
        // could otherwise print up to 1024. The count goes on, and the check after the loops
        // reports the total.
        if (++wrong <= 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got.At(x, y) << " mask " << got.Masked(x, y)
                        << ", expected " << color(x, y) << " mask " << masked(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A pattern that tells rows, columns and bit order apart.
int Pattern(int x, int y, int n) { return (x + 3 * y + x * y / 5) % n; }
// True where x and y leave the same remainder by 5, which makes diagonal stripes. A step of 5 does
// not line up with the 8 bits of a mask byte, so reversed bits or flipped rows move the holes.
bool Holes(int x, int y) { return (x * 7 + y * 3) % 5 == 0; }

// Entry i is (i * 37, 255 - i * 11, i * 5), each modulo 256: entry 1 is (37, 244, 5). As 37 is
// odd, the reds of up to 256 entries all differ, so a wrong index shows as a wrong colour. A
// shorter palette is the start of a longer one.
std::vector<std::uint32_t> Palette(int n) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(Rgb(std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5)));
  return out;
}

// `dib` gives the stored form and `color` the value it must decode to, with a top byte of 0. The
// test overwrites the size and the AND mask of `dib`, so cases need not set them.
struct DepthCase {
  const char* name;
  Dib dib;
  Expected color;
};
// GoogleTest finds this by the argument's namespace and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class DibDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DibDepthTest, DecodesEveryPixelAndMaskBit) {
  // A copy, since GetParam gives a const reference. At 32 x 32 source and result pixels match one
  // to one, so scaling plays no part in these cases.
  Dib dib = GetParam().dib;
  dib.width = dib.height = 32;
  dib.transparent = Holes;
  ExpectPixels(PixelsOfIco(IconImage(dib)), GetParam().color, Holes);
}

// With `colors_used` 0 the table has all 1 << bpp entries and the header stores 0, which in a DIB
// means a full table. Indexed(8, 20) writes 20 entries and says so; reading 256 there would take
// pixel rows for colours. Indices stay below n, so each one has an entry.
Dib Indexed(int bpp, int colors_used = 0) {
  Dib dib;
  dib.bpp = bpp;
  const int n = colors_used ? colors_used : 1 << bpp;
  dib.table = Palette(n);
  dib.colors_used = std::uint32_t(colors_used);
  // n is captured by value because the function is stored in the Dib and outlives this call.
  dib.pixel = [n](int x, int y) { return std::uint32_t(Pattern(x, y, n)); };
  return dib;
}

// `masks` reaches the file only with `bitfields` set or a header of at least 52 bytes; otherwise
// the fixed layout of the depth applies and the zeros are never written.
Dib Direct(int bpp, std::function<std::uint32_t(int, int)> pixel, bool bitfields = false,
           std::array<std::uint32_t, 3> masks = {}) {
  Dib dib;
  dib.bpp = bpp;
  dib.pixel = std::move(pixel);
  dib.bitfields = bitfields;
  std::copy(masks.begin(), masks.end(), dib.masks);
  return dib;
}

// Each case states the stored value first and the decoded one second. In ThirtyTwoBitFields, for
// example, pixel (1, 2) is stored as 0x080010; the red mask picks the low byte, 16, and the blue
// mask the high one, 8. The names become part of the test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Depths, DibDepthTest,
    ::testing::Values(
        DepthCase{"OneBit", Indexed(1), [](int x, int y) { return Palette(2)[Pattern(x, y, 2)]; }},
        DepthCase{"FourBits", Indexed(4), [](int x, int y) { return Palette(16)[Pattern(x, y, 16)]; }},
        DepthCase{"EightBits", Indexed(8), [](int x, int y) { return Palette(256)[Pattern(x, y, 256)]; }},
        DepthCase{"EightBitsShortTable", Indexed(8, 20), [](int x, int y) { return Palette(20)[Pattern(x, y, 20)]; }},
        // 5-5-5, each channel's high bits repeated below it: 0 -> 0, 3 -> 24, 7 -> 57, 16 -> 132,
        // 31 -> 255 (rounding would give 25 and 58).
        DepthCase{"SixteenBits",
                  Direct(16, [](int x, int y) { return std::uint32_t((x % 2 ? 31 : 7) << 10 | (y % 2 ? 3 : 0) << 5 | 16); }),
                  [](int x, int y) { return Rgb(x % 2 ? 255 : 57, y % 2 ? 24 : 0, 132); }},
        // 5-6-5 bit fields: green 32 of 63 -> 130, 13 -> 52 (rounding: 53).
        DepthCase{"SixteenBitFields",
                  Direct(16, [](int x, int) { return std::uint32_t(31 << 11 | (x % 2 ? 13 : 32) << 5 | 0); }, true,
                         {0xF800, 0x07E0, 0x001F}),
                  [](int x, int) { return Rgb(255, x % 2 ? 52 : 130, 0); }},
        DepthCase{"TwentyFourBits", Direct(24, [](int x, int y) { return Rgb(std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t(x ^ y)); }),
                  [](int x, int y) { return Rgb(std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t(x ^ y)); }},
        DepthCase{"ThirtyTwoBitsNoAlpha", Direct(32, [](int x, int y) { return Rgb(std::uint8_t(y * 8), 7, std::uint8_t(x * 8)); }),
                  [](int x, int y) { return Rgb(std::uint8_t(y * 8), 7, std::uint8_t(x * 8)); }},
        // Blue and red swapped by the masks.
        DepthCase{"ThirtyTwoBitFields",
                  Direct(32, [](int x, int y) { return Rgb(std::uint8_t(x * 8), 0, std::uint8_t(y * 8)); }, true,
                         {0x0000FF, 0x00FF00, 0xFF0000}),
                  [](int x, int y) { return Rgb(std::uint8_t(y * 8), 0, std::uint8_t(x * 8)); }}),
    [](const auto& info) { return info.param.name; });

// Writers that leave the AND mask empty let alpha say what is transparent: where alpha is used, a
// pixel is masked where its AND bit or its alpha under 128 says so; an image without alpha keeps
// its AND mask alone.
TEST(DibTest, ThirtyTwoBitMaskIsTheAndMaskOrAlphaUnderHalf) {
  Dib dib;
  dib.width = dib.height = 32;
  // Columns from 16 are AND-masked, columns 8 to 11 too though they carry alpha; alpha grows
  // down the rows, under 128 in rows 0 to 15. Pixels without alpha lose their colour.
  dib.transparent = [](int x, int) { return x >= 16 || (x >= 8 && x < 12); };
  // Row 15 has alpha 120 and row 16 has 128, the two sides of the limit. Row 0 has alpha 0 and so
  // loses its colour, as do the columns from 16: their 9, 9, 9 is dropped because other pixels of
  // the image use alpha.
  dib.pixel = [](int x, int y) { return x < 16 ? Argb(std::uint8_t(y * 8), 200, 100, 50) : Rgb(9, 9, 9); };
  ExpectPixels(
      PixelsOfIco(IconImage(dib)),
      [](int x, int y) { return x < 16 && y > 0 ? Argb(std::uint8_t(y * 8), 200, 100, 50) : 0; },
      [](int x, int y) { return x >= 16 || (x >= 8 && x < 12) || y < 16; });

  Dib empty_mask = dib;  // as favicons are written: alpha only
  empty_mask.transparent = [](int, int) { return false; };
  // With the AND mask clear, the masked columns from 20 can come from alpha 40 alone. That alpha
  // is still expected in the colour value.
  empty_mask.pixel = [](int x, int) { return x < 20 ? Argb(255, 200, 100, 50) : Argb(40, 0, 0, 0); };
  ExpectPixels(
      PixelsOfIco(IconImage(empty_mask)),
      [](int x, int) { return x < 20 ? Argb(255, 200, 100, 50) : Argb(40, 0, 0, 0); },
      [](int x, int) { return x >= 20; });

  // Keeps the AND mask of `dib`. Every alpha byte is now 0, which must count as no alpha at all:
  // the colour stays, though a single pixel with alpha 0 lost it in the first image.
  Dib no_alpha = dib;
  no_alpha.pixel = [](int, int) { return Rgb(200, 100, 50); };
  ExpectPixels(
      PixelsOfIco(IconImage(no_alpha)), [](int, int) { return Rgb(200, 100, 50); },
      [](int x, int) { return x >= 16 || (x >= 8 && x < 12); });
}

// In a 108-byte header the masks are fields of the header, not three words after it. Skipping 12
// more bytes for them would start the rows six 16-bit pixels late. The masks are 5-5-5, so 0x001F
// is full blue.
TEST(DibTest, LargerHeaderWithMasksInside) {
  Dib dib = Direct(16, [](int, int) { return std::uint32_t(0x001F); }, true, {0x7C00, 0x03E0, 0x001F});
  dib.header_size = 108;
  dib.width = dib.height = 32;
  ExpectPixels(PixelsOfIco(IconImage(dib)), [](int, int) { return Rgb(0, 0, 255); }, [](int, int) { return false; });
}

// Unlike the DIB cases, `color` must carry the alpha: 255 in the top byte for types that have
// none. The size in `png` is overwritten by the test.
struct PngCase {
  const char* name;
  Png png;
  Expected color;  // 0xAARRGGBB
};
void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

class PngTypeTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngTypeTest, DecodesToStraightAlpha) {
  Png png = GetParam().png;
  png.width = png.height = 32;
  const Expected color = GetParam().color;
  // Where alpha is 0 the colour is dropped; the mask is set where alpha is below 128.
  ExpectPixels(
      PixelsOfIco(PngBytes(png)), [&](int x, int y) { return color(x, y) >> 24 ? color(x, y) : 0; },
      [&](int x, int y) { return (color(x, y) >> 24) < 128; });
}

// `sample` returns values at the file's own bit depth, such as 0 to 3 at 2 bits, not scaled to 8.
// PngBytes calls it once per channel, with alpha as the last one.
Png Typed(int color_type, int bit_depth, std::function<std::uint32_t(int, int, int)> sample) {
  Png png;
  png.color_type = color_type;
  png.bit_depth = bit_depth;
  png.sample = std::move(sample);
  return png;
}

Png Paletted(int bit_depth) {
  Png png = Typed(PNG_COLOR_TYPE_PALETTE, bit_depth, [bit_depth](int x, int y, int) {
    return std::uint32_t(Pattern(x, y, 1 << bit_depth));
  });
  png.palette = Palette(1 << bit_depth);
  // Shorter than the palette from 2 bits up. PNG takes the entries past the end of this list as
  // opaque, which PalettedColor expects as 255.
  png.palette_alpha = {0, 128};
  return png;
}

// Repeats the index choice of Paletted. At 2 bits, pixel (2, 1) has index 5 % 4 = 1, so alpha 128
// and colour (37, 244, 5), or 0x8025F405. Alpha 128 is the lowest value that is not masked.
std::uint32_t PalettedColor(int bit_depth, int x, int y) {
  const int i = Pattern(x, y, 1 << bit_depth);
  const std::uint32_t alpha = i == 0 ? 0 : i == 1 ? 128 : 255;
  return alpha << 24 | Palette(1 << bit_depth)[i];
}

// `v` must fit in 8 bits, or it would spill into the next channel.
std::uint32_t Gray(std::uint32_t v, std::uint32_t alpha = 255) { return alpha << 24 | v << 16 | v << 8 | v; }

// Low depths must spread over the full range: 3 * 85 and 15 * 17 are both 255. At 16 bits the high
// byte is expected: in Gray16 column 1 stores 0x087F and gives 8. Rgba16 stores alpha 0x8000,
// which becomes 128 and is just not masked.
INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngTypeTest,
    ::testing::Values(
        PngCase{"Gray1", Typed(PNG_COLOR_TYPE_GRAY, 1, [](int x, int y, int) { return std::uint32_t(Pattern(x, y, 2)); }),
                [](int x, int y) { return Gray(Pattern(x, y, 2) ? 255 : 0); }},
        PngCase{"Gray2", Typed(PNG_COLOR_TYPE_GRAY, 2, [](int x, int y, int) { return std::uint32_t(Pattern(x, y, 4)); }),
                [](int x, int y) { return Gray(std::uint32_t(Pattern(x, y, 4) * 85)); }},
        PngCase{"Gray4", Typed(PNG_COLOR_TYPE_GRAY, 4, [](int x, int y, int) { return std::uint32_t(Pattern(x, y, 16)); }),
                [](int x, int y) { return Gray(std::uint32_t(Pattern(x, y, 16) * 17)); }},
        PngCase{"Gray8", Typed(PNG_COLOR_TYPE_GRAY, 8, [](int x, int y, int) { return std::uint32_t(x * 8 + y % 8); }),
                [](int x, int y) { return Gray(std::uint32_t(x * 8 + y % 8)); }},
        PngCase{"Gray16", Typed(PNG_COLOR_TYPE_GRAY, 16, [](int x, int, int) { return std::uint32_t(x * 2048 + 0x7F); }),
                [](int x, int) { return Gray(std::uint32_t(x * 8)); }},
        PngCase{"GrayAlpha8",
                Typed(PNG_COLOR_TYPE_GRAY_ALPHA, 8, [](int x, int y, int c) { return c ? std::uint32_t(y * 8) : std::uint32_t(x); }),
                [](int x, int y) { return Gray(std::uint32_t(x), std::uint32_t(y * 8)); }},
        PngCase{"Rgb8",
                Typed(PNG_COLOR_TYPE_RGB, 8, [](int x, int y, int c) { return std::uint32_t(c == 0 ? x * 8 : c == 1 ? y * 8 : 77); }),
                [](int x, int y) { return 0xFF000000u | Rgb(std::uint8_t(x * 8), std::uint8_t(y * 8), 77); }},
        PngCase{"Rgb16",
                Typed(PNG_COLOR_TYPE_RGB, 16, [](int x, int, int c) { return std::uint32_t(c == 0 ? 0xFFFF : c == 1 ? x * 256 : 0); }),
                [](int x, int) { return 0xFF000000u | Rgb(255, std::uint8_t(x), 0); }},
        PngCase{"Rgba8",
                Typed(PNG_COLOR_TYPE_RGB_ALPHA, 8,
                      [](int x, int y, int c) { return std::uint32_t(c == 3 ? y * 8 : c == 0 ? x : c == 1 ? 3 : 250); }),
                [](int x, int y) { return std::uint32_t(y * 8) << 24 | Rgb(std::uint8_t(x), 3, 250); }},
        PngCase{"Rgba16",
                Typed(PNG_COLOR_TYPE_RGB_ALPHA, 16,
                      [](int x, int, int c) { return std::uint32_t(c == 3 ? 0x8000 : c == 2 ? x * 256 : 0); }),
                [](int x, int) { return 0x80000000u | Rgb(0, 0, std::uint8_t(x)); }},
        PngCase{"Palette1", Paletted(1), [](int x, int y) { return PalettedColor(1, x, y); }},
        PngCase{"Palette2", Paletted(2), [](int x, int y) { return PalettedColor(2, x, y); }},
        PngCase{"Palette4", Paletted(4), [](int x, int y) { return PalettedColor(4, x, y); }},
        PngCase{"Palette8", Paletted(8), [](int x, int y) { return PalettedColor(8, x, y); }}),
    [](const auto& info) { return info.param.name; });

// libpng splits the rows into the seven Adam7 passes while writing. Red follows x and green
// follows y, so a pixel put back in the wrong place shows.
TEST(PngTest, InterlacedImage) {
  Png png = Typed(PNG_COLOR_TYPE_RGB, 8, [](int x, int y, int c) { return std::uint32_t(c == 0 ? x * 8 : c == 1 ? y * 8 : 1); });
  png.width = png.height = 32;
  png.interlaced = true;
  ExpectPixels(
      PixelsOfIco(PngBytes(png)), [](int x, int y) { return 0xFF000000u | Rgb(std::uint8_t(x * 8), std::uint8_t(y * 8), 1); },
      [](int, int) { return false; });
}

// An image of width x height with the given colour and mask functions, as a 32-bit icon image.
Bytes SquareImage(int width, int height, std::function<std::uint32_t(int, int)> pixel, std::function<bool(int, int)> masked) {
  // The sides may differ, as in the 10 x 32 and 16 x 64 images below. The depth stays at the
  // default 32 bits, so `pixel` must leave the top byte 0 for the image to count as having no
  // alpha.
  Dib dib;
  dib.width = width;
  dib.height = height;
  dib.pixel = std::move(pixel);
  dib.transparent = std::move(masked);
  return IconImage(dib);
}

// The factors 7 and 13 are odd, so red names the column and green the row for sides up to 256,
// even where the products wrap. The top byte stays 0.
std::uint32_t Unique(int x, int y) { return Rgb(std::uint8_t(x * 7), std::uint8_t(y * 13), std::uint8_t(x * y)); }

// Rounding down makes uneven runs at 10 across: columns 0 to 3 take source column 0, but only
// columns 4 to 6 take column 1, as 7 * 10 / 32 is 2.
TEST(ScaleTest, SmallerImagesAreEnlargedByReplication) {
  const auto masked = [](int x, int y) { return (x + y) % 3 == 0; };
  ExpectPixels(
      PixelsOfIco(SquareImage(16, 16, Unique, masked)), [](int x, int y) { return Unique(x / 2, y / 2); },
      [&](int x, int y) { return masked(x / 2, y / 2); });
  // 10 across: destination column x takes source column x * 10 / 32.
  ExpectPixels(
      PixelsOfIco(SquareImage(10, 32, Unique, masked)), [](int x, int y) { return Unique(x * 10 / 32, y); },
      [&](int x, int y) { return masked(x * 10 / 32, y); });
}

TEST(ScaleTest, LargerImagesAreReducedByAreaAveraging) {
  // 2 x 2 blocks: uniform ones keep their colour; a block of two black and two white pixels is the
  // rounded mean 128; a block with two of four pixels masked is masked, one of four is not.
  const auto pixel = [](int x, int y) {
    // The block number is also the destination pixel, as 64 goes to 32. In block (0, 0) two pixels
    // are 255 and two are 0, a mean of 127.5 that must round up.
    const int bx = x / 2, by = y / 2;
    if (bx == 0 && by == 0) return (x + y) % 2 ? kWhite : kBlack;
    return Unique(bx, by);
  };
  const auto masked = [](int x, int y) {
    const int bx = x / 2, by = y / 2;
    if (bx == 1 && by == 0) return x % 2 == 0;  // two of four
    if (bx == 2 && by == 0) return x % 2 == 0 && y % 2 == 0;  // one of four
    return bx == 3;
  };
  ExpectPixels(
      PixelsOfIco(SquareImage(64, 64, pixel, masked)),
      [](int x, int y) { return x == 0 && y == 0 ? Rgb(128, 128, 128) : Unique(x, y); },
      [](int x, int y) { return x == 3 || (x == 1 && y == 0); });
}

TEST(ScaleTest, FractionalFootprintsWeighTheirOverlap) {
  // 48 -> 32: each destination pixel covers one and a half source pixels; a source column pattern
  // of full, empty, full averages to two thirds everywhere.
  const auto pixel = [](int x, int) { return x % 3 == 1 ? kBlack : kWhite; };
  ExpectPixels(
      PixelsOfIco(SquareImage(48, 48, pixel, [](int, int) { return false; })), [](int, int) { return Rgb(170, 170, 170); },
      [](int, int) { return false; });
}

TEST(ScaleTest, EachAxisOnItsOwn) {
  // 16 across is replicated, 64 down is averaged.
  const auto pixel = [](int x, int y) { return Rgb(std::uint8_t(x * 16), y % 2 ? 200 : 100, 0); };
  ExpectPixels(
      PixelsOfIco(SquareImage(16, 64, pixel, [](int, int) { return false; })),
      [](int x, int) { return Rgb(std::uint8_t(x / 2 * 16), 150, 0); }, [](int, int) { return false; });
}

TEST(ScaleTest, AlphaWeighsColoursSoTransparentPixelsDoNotDarken) {
  // Each 2 x 2 block: one opaque red pixel, three fully transparent black ones.
  Png png = Typed(PNG_COLOR_TYPE_RGB_ALPHA, 8, [](int x, int y, int c) {
    // The mean alpha is 255 / 4, rounded to 64, which is under 128 and so masked. Red stays 255
    // because only the opaque pixel has weight; a plain mean would darken it to 64.
    const bool opaque = x % 2 == 0 && y % 2 == 0;
    return std::uint32_t(opaque && (c == 0 || c == 3) ? 255 : 0);
  });
  png.width = png.height = 64;
  ExpectPixels(PixelsOfIco(PngBytes(png)), [](int, int) { return Argb(64, 255, 0, 0); }, [](int, int) { return true; });
}

TEST(ScaleTest, LargeImageAveragedDown) {
  // Each 8 x 8 block has one colour and becomes one pixel, so a footprint that reached into the
  // next block would change the value. The directory entry still says 32 x 32 for this 256 x 256
  // image.
  Png png = Typed(PNG_COLOR_TYPE_RGB, 8, [](int x, int y, int c) { return std::uint32_t(c == 0 ? x / 8 * 8 : c == 1 ? y / 8 * 8 : 0); });
  png.width = png.height = 256;
  ExpectPixels(
      PixelsOfIco(PngBytes(png)), [](int x, int y) { return 0xFF000000u | Rgb(std::uint8_t(x * 8), std::uint8_t(y * 8), 0); },
      [](int, int) { return false; });
}

TEST(IcoTest, SeveralEntriesGiveOneIconOfTheNearest) {
  // Each image has its own colour, which tells which one was taken. The second and third are both
  // 32-bit DIBs of 32 x 32, so just the directory's depth, 8 against 32, ranks them. Sides of 0
  // stand for 256.
  const Extracted got = ExtractAll(IcoFile({Entry{16, 16, 4, 0, SolidIconImage(16, 16, Rgb(1, 1, 1))},
                                            Entry{32, 32, 8, 0, SolidIconImage(32, 32, Rgb(2, 2, 2))},
                                            Entry{32, 32, 32, 0, SolidIconImage(32, 32, Rgb(3, 3, 3))},
                                            Entry{48, 48, 32, 0, SolidIconImage(48, 48, Rgb(4, 4, 4))},
                                            Entry{0, 0, 32, 0, SolidPng(256, 256, 0xFF050505u)}}));
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(IconColor(got.icons.at(0).get()), Rgb(3, 3, 3));
}

// `top_down` stores the height as negative and the rows from the top; `color` does not depend on
// it, so TopDown expects the same picture as the bottom-up case.
struct BmpCase {
  const char* name;
  Dib dib;
  bool top_down;
  Expected color;  // of the 32 x 32 result
};
void PrintTo(const BmpCase& c, std::ostream* out) { *out << c.name; }

class BmpFileTest : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpFileTest, BecomesAnOpaqueIconOfItsPicture) {
  // The .bmp goes in as it is, with no icon directory around it. It holds no AND mask, hence the
  // expectation that no pixel is masked.
  const Extracted got = ExtractAll(BmpFile(GetParam().dib, GetParam().top_down));
  ASSERT_EQ(got.count, 1u);
  ExpectPixels(ReadIcon(got.icons.at(0).get()), GetParam().color, [](int, int) { return false; });
}

// `transparent` is left alone, since BmpFile writes no mask.
Dib Picture(int width, int height, int bpp, std::function<std::uint32_t(int, int)> pixel) {
  Dib dib = Direct(bpp, std::move(pixel));
  dib.width = width;
  dib.height = height;
  return dib;
}

Dib IndexedPicture(int width, int height) {
  Dib dib = Indexed(8, 40);
  dib.width = width;
  dib.height = height;
  return dib;
}

// The masks name the usual channel order, so the case tests the 124-byte header and where the
// pixels start after it, not a swap of channels.
Dib V5Picture() {
  Dib dib = Direct(32, [](int x, int y) { return Rgb(std::uint8_t(x), std::uint8_t(y), 0); }, true,
                   {0xFF0000, 0x00FF00, 0x0000FF});
  dib.width = dib.height = 32;
  dib.header_size = 124;
  return dib;
}

// Pictures are stretched to the square, each axis by itself: at 20 x 10, pixel (31, 31) comes from
// source (19, 9). Reduced has uniform blocks of 2 x 3, so averaging gives back exactly Unique(x,
// y).
INSTANTIATE_TEST_SUITE_P(
    Pictures, BmpFileTest,
    ::testing::Values(
        BmpCase{"Wide24BitsBottomUp", Picture(20, 10, 24, Unique), false,
                [](int x, int y) { return Unique(x * 20 / 32, y * 10 / 32); }},
        BmpCase{"TopDown", Picture(20, 10, 24, Unique), true, [](int x, int y) { return Unique(x * 20 / 32, y * 10 / 32); }},
        BmpCase{"EightBitsShortTable", IndexedPicture(16, 16), false,
                [](int x, int y) { return Palette(40)[Pattern(x / 2, y / 2, 40)]; }},
        // Alpha of a picture is ignored: the icon is opaque through its mask.
        BmpCase{"ThirtyTwoBitsWithAlpha", Picture(32, 32, 32, [](int x, int y) { return Argb(std::uint8_t(x), 9, 8, std::uint8_t(y)); }),
                false, [](int, int y) { return Rgb(9, 8, std::uint8_t(y)); }},
        BmpCase{"LargerHeader", V5Picture(), false, [](int x, int y) { return Rgb(std::uint8_t(x), std::uint8_t(y), 0); }},
        BmpCase{"Reduced", Picture(64, 96, 24, [](int x, int y) { return Unique(x / 2, y / 3); }), false, Unique}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace extract_test
