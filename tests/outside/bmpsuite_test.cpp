// The BMP conformance suite (bmpsuite, public domain), as Debian's source of Pillow ships it with
// a PNG of how each good picture must look. The directory is given by BMPSUITE_DIR (fetched by
// tests/outside/check_outside_files.py); without it the tests are skipped.
//
// Good pictures: the icon made of each must be the icon made of its reference PNG by the same
// scaler, each channel within 1 (the suite's PNGs round some palette levels one lower: 42 for a
// palette's 43). Bad ones that no reader can take must be refused, each by its own check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/extract/extract.h"
#include "platform/extract/picture.h"
#include "platform/extract/scaler.h"
#include "platform/formats/png_header.h"
#include "tests/platform/extract/extract_test_support.h"
#include "tests/support/cause_printer.h"

namespace {

using extract_test::Bytes;
using formats::Cause;

std::filesystem::path Suite() {
  const char* dir = std::getenv("BMPSUITE_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

Bytes Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The reference PNG made a 32 x 32 icon as an opaque picture is: its pixels at their own size,
// then the same area averaging without alpha that a .bmp picture takes.
std::optional<extract::Picture> ReferenceIcon(const Bytes& png) {
  const auto header = formats::ParsePngHeader(png);
  if (!header) return std::nullopt;
  const int width = int(header->width), height = int(header->height);
  const auto pixels = extract::DecodePng(png, width, height);
  if (!pixels) return std::nullopt;
  extract::detail::Scaler scaler(width, height, 32, 32, extract::detail::Scaler::Alpha::kIgnored);
  std::vector<std::uint8_t> bgr(3 * std::size_t(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      std::copy_n(pixels->bgra.data() + 4 * (std::size_t(y) * std::size_t(width) + std::size_t(x)), 3,
                  bgr.data() + 3 * std::size_t(x));
    scaler.BgrRow(y, bgr.data(), nullptr);
  }
  return scaler.Finish(false);
}

struct Good {
  const char* bmp;
  const char* png;  // how it must look
};

TEST(BmpSuiteTest, EveryGoodPictureIsMadeExactlyAsItsReference) {
  if (Suite().empty()) GTEST_SKIP() << "BMPSUITE_DIR is not set";
  const Good cases[] = {
      {"pal1.bmp", "pal1.png"},        {"pal1wb.bmp", "pal1.png"},      {"pal1bg.bmp", "pal1bg.png"},
      {"pal4.bmp", "pal4.png"},        {"pal4rle.bmp", "pal4.png"},     {"pal8.bmp", "pal8.png"},
      {"pal8-0.bmp", "pal8.png"},      {"pal8os2.bmp", "pal8.png"},     {"pal8rle.bmp", "pal8.png"},
      {"pal8topdown.bmp", "pal8.png"}, {"pal8v4.bmp", "pal8.png"},      {"pal8v5.bmp", "pal8.png"},
      {"pal8w124.bmp", "pal8w124.png"}, {"pal8w125.bmp", "pal8w125.png"}, {"pal8w126.bmp", "pal8w126.png"},
      {"rgb16.bmp", "rgb16.png"},      {"rgb16-565.bmp", "rgb16-565.png"}, {"rgb16-565pal.bmp", "rgb16-565.png"},
      {"rgb24.bmp", "rgb24.png"},      {"rgb24pal.bmp", "rgb24.png"},   {"rgb32.bmp", "rgb24.png"},
      {"rgb32bf.bmp", "rgb24.png"},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.bmp);
    const Bytes bmp = Load(Suite() / "g" / c.bmp);
    ASSERT_FALSE(bmp.empty());
    const extract::MemoryFile file(bmp);
    ASSERT_EQ(file.Count(), 1u) << formats::Describe(file.Refusal());
    const extract_test::IconOwner icon(file.Extract(0));
    const extract_test::IconPixels got = extract_test::ReadIcon(icon.get());
    const auto want = ReferenceIcon(Load(Suite() / "html" / c.png));
    ASSERT_TRUE(want);
    ASSERT_EQ(got.width, 32);
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const std::uint8_t* p = want->bgra.data() + 4 * (std::size_t(y) * 32 + std::size_t(x));
        const std::uint32_t expected = extract_test::Rgb(p[2], p[1], p[0]);
        const std::uint32_t pixel = got.At(x, y);
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8)
          near = near && std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) <= 1;
        if (!near && ++wrong <= 3)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got.At(x, y) << ", expected " << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(BmpSuiteTest, BadPicturesAreRefusedEachByItsCheck) {
  if (Suite().empty()) GTEST_SKIP() << "BMPSUITE_DIR is not set";
  const struct {
    const char* bmp;
    Cause cause;
  } cases[] = {
      {"badbitcount.bmp", Cause::kBitDepth},   {"badheadersize.bmp", Cause::kHeaderSize},
      {"badpalettesize.bmp", Cause::kColorTable}, {"badplanes.bmp", Cause::kPlanes},
      {"badwidth.bmp", Cause::kNoPixels},      {"reallybig.bmp", Cause::kTooLarge},
      {"shortfile.bmp", Cause::kCutShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bmp);
    const Bytes bmp = Load(Suite() / "b" / c.bmp);
    ASSERT_FALSE(bmp.empty());
    const extract::MemoryFile file(bmp);
    EXPECT_EQ(file.Count(), 0u);
    EXPECT_EQ(file.Refusal().cause, c.cause) << formats::Describe(file.Refusal());
  }
  // Forms the readers do not take say which.
  const struct {
    const char* bmp;
    Cause cause;
  } questionable[] = {{"rgb24jpeg.bmp", Cause::kCompression}, {"rgb24png.bmp", Cause::kCompression},
                      {"pal8os2v2.bmp", Cause::kHeaderSize}, {"pal2.bmp", Cause::kBitDepth}};
  for (const auto& c : questionable) {
    SCOPED_TRACE(c.bmp);
    const extract::MemoryFile file(Load(Suite() / "q" / c.bmp));
    EXPECT_EQ(file.Count(), 0u);
    EXPECT_EQ(file.Refusal().cause, c.cause) << formats::Describe(file.Refusal());
  }
  // A 24-bit picture with a table longer than 256 colours is read: the table is not used.
  EXPECT_EQ(extract::MemoryFile(Load(Suite() / "q" / "rgb24largepal.bmp")).Count(), 1u);
}

}  // namespace
