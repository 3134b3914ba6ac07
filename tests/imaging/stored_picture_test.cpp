// A stored image as a PNG file: a stored PNG as it is stored, up to its end; others encoded.
#include "imaging/stored_picture.h"

#include <gtest/gtest.h>

#include "tests/platform/extract/image_builders.h"

namespace {

using extract_test::Bytes;

extract::StoredImage Described(const Bytes& bytes, bool png) {
  extract::StoredImage image;
  image.png = png;
  image.size = static_cast<std::uint32_t>(bytes.size());
  return image;
}

TEST(PngFileOfTest, StoredPngIsWrittenAsStoredUpToItsEnd) {
  const Bytes png = extract_test::SolidPng(48, 48, extract_test::Argb(0x80, 10, 20, 30));
  Bytes with_more = png;
  with_more.insert(with_more.end(), 5000, 0xAB);  // a directory's length running on past IEND
  EXPECT_EQ(imaging::PngFileOf(Described(with_more, true), with_more, 0), png);
  EXPECT_EQ(imaging::PngFileOf(Described(png, true), png, 48), png);

  // Made smaller, it is encoded anew at the size asked.
  const auto smaller = imaging::PngFileOf(Described(png, true), png, 16);
  ASSERT_TRUE(smaller);
  EXPECT_NE(*smaller, png);
  const auto back = extract::DecodeStoredImage(*smaller);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 16);

  // Larger than a picture held whole (1,024 a side): scaled while its rows are read.
  const Bytes large = extract_test::SolidPng(2048, 1024, extract_test::Argb(0xFF, 10, 20, 30));
  const auto thumbnail = imaging::PngFileOf(Described(large, true), large, 128);
  ASSERT_TRUE(thumbnail);
  const auto small = extract::DecodeStoredImage(*thumbnail);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 128);
  EXPECT_EQ(small->height, 64);
  EXPECT_EQ(Bytes(small->rgba.begin(), small->rgba.begin() + 4), (Bytes{10, 20, 30, 255}));

  Bytes damaged = png;
  damaged[damaged.size() / 2] ^= 0x55;
  EXPECT_FALSE(imaging::PngFileOf(Described(damaged, true), damaged, 0));
}

TEST(PngFileOfTest, DibIsEncoded) {
  const Bytes dib = extract_test::SolidIconImage(24, 24, extract_test::Argb(0xFF, 200, 100, 50));
  const auto png = imaging::PngFileOf(Described(dib, false), dib, 0);
  ASSERT_TRUE(png);
  const auto back = extract::DecodeStoredImage(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 24);
  EXPECT_EQ(Bytes(back->rgba.begin(), back->rgba.begin() + 4), (Bytes{200, 100, 50, 255}));
}

// A thumbnail's PNG is made faster than a kept one, never differently: the same pixels, for
// pictures flat, noisy, with and without alpha.
TEST(PngFileOfTest, ThumbnailHasTheKeptPngsPixels) {
  const auto noise = [](int side, bool alpha) {
    std::vector<std::uint8_t> rgba(std::size_t(side) * std::size_t(side) * 4);
    std::uint32_t h = 12345;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      h = h * 1664525u + 1013904223u;
      rgba[i] = i % 4 == 3 && !alpha ? 255 : std::uint8_t(h >> 24);
    }
    return rgba;
  };
  const struct {
    int side;
    std::vector<std::uint8_t> rgba;
  } pictures[] = {
      {1, {1, 2, 3, 4}},
      {64, std::vector<std::uint8_t>(64 * 64 * 4, 0)},
      {100, noise(100, true)},
      {128, noise(128, false)},
  };
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.side);
    const Bytes kept = imaging::EncodePng(picture.side, picture.side, picture.rgba);
    const Bytes thumbnail =
        imaging::EncodePng(picture.side, picture.side, picture.rgba, imaging::PngUse::kThumbnail);
    const auto a = extract::DecodeStoredImage(kept), b = extract::DecodeStoredImage(thumbnail);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rgba, picture.rgba);
    EXPECT_EQ(b->rgba, picture.rgba);
  }
}

}  // namespace
