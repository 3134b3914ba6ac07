// Whether a PNG hides colours under its clear pixels, found a row at a time: the same answer as its
// decoded pixels give, for every kind of PNG, and no answer for a file the decoder refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/extract/extract.h"
#include "platform/extract/picture.h"
#include "tests/platform/extract/image_builders.h"

namespace extract_test {
namespace {

// The answer the picture decoded whole gives: a pixel of alpha 0 that is not black.
std::optional<bool> FromPixels(const Bytes& png) {
  const auto picture = extract::DecodePicture(png, 0, 0);
  if (!picture) return std::nullopt;
  for (std::size_t at = 0; at + 4 <= picture->rgba.size(); at += 4)
    if (picture->rgba[at + 3] == 0 && (picture->rgba[at] | picture->rgba[at + 1] | picture->rgba[at + 2]))
      return true;
  return false;
}

Bytes Rgba8(bool interlaced, std::uint32_t hidden) {
  Png png;
  png.width = 19;
  png.height = 13;
  png.interlaced = interlaced;
  // Opaque blue but for one clear pixel near the end, whose colour is `hidden`.
  png.sample = [=](int x, int y, int c) -> std::uint32_t {
    if (x == 17 && y == 11) return c == 3 ? 0 : (hidden >> (16 - 8 * c)) & 0xFF;
    return c == 2 || c == 3 ? 255 : 0;
  };
  return PngBytes(png);
}

TEST(ColourUnderClearTest, AnswersAsTheDecodedPixelsForEveryKindOfPng) {
  Png rgba16;
  rgba16.bit_depth = 16;
  rgba16.sample = [](int x, int, int c) -> std::uint32_t { return c == 3 ? (x == 5 ? 0 : 65535) : 300u * 256; };
  Png grey_alpha;
  grey_alpha.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
  grey_alpha.sample = [](int x, int, int c) -> std::uint32_t { return c == 1 ? (x < 3 ? 0 : 255) : 50; };
  Png palette;
  palette.color_type = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {0x000000, 0xFF8000, 0x00FF00};
  palette.palette_alpha = {0, 0, 255};  // two clear entries: black, and orange
  Png palette_clear_black = palette;
  palette.sample = [](int x, int, int) -> std::uint32_t { return x == 2 ? 1 : 2; };
  palette_clear_black.sample = [](int x, int, int) -> std::uint32_t { return x == 2 ? 0 : 2; };
  Png rgb;
  rgb.color_type = PNG_COLOR_TYPE_RGB;
  rgb.sample = [](int, int, int) -> std::uint32_t { return 90; };

  const Bytes whole = Rgba8(false, 0xC80000);
  Bytes bad_check = whole;
  bad_check[bad_check.size() - 20] ^= 0x40;  // inside the image data: its check value fails

  struct Case {
    std::string what;
    Bytes png;
    std::optional<bool> expected;
  };
  const std::vector<Case> cases = {
      {"8-bit RGBA, clear pixel black", Rgba8(false, 0), false},
      {"8-bit RGBA, red under a clear pixel", whole, true},
      {"interlaced, red under a clear pixel", Rgba8(true, 0xC80000), true},
      {"16-bit RGBA", PngBytes(rgba16), true},
      {"grey with alpha", PngBytes(grey_alpha), true},
      {"palette, orange entry clear", PngBytes(palette), true},
      {"palette, only black entry clear", PngBytes(palette_clear_black), false},
      {"RGB, nothing clear", PngBytes(rgb), false},
      {"cut short", Bytes(whole.begin(), whole.end() - 30), std::nullopt},
      {"damaged data", bad_check, std::nullopt},
      {"not a PNG", Bytes(40, 7), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extract::PngColourUnderClear(c.png), c.expected) << c.what;
    EXPECT_EQ(extract::PngColourUnderClear(c.png), FromPixels(c.png)) << c.what;
  }
}

}  // namespace
}  // namespace extract_test
