// Rendering icons into the conversion template the way the ICO to BMP page does.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/bitmap_canvas.h"
#include "imaging/conversion.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "imaging/image.h"
#include "tests/imaging/bitmap_fixtures.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

// The template index the device matches each of its 16 colours to.
constexpr std::array<std::uint8_t, 16> kTemplateIndex = {0,   1,   2,   3,   4,   5,   6,   248,
                                                         7,   249, 250, 251, 252, 253, 254, 255};
constexpr std::uint8_t kRed = 249;
constexpr std::uint8_t kBlue = 252;
constexpr std::uint8_t kWhite = 255;

Bytes IconFile(
    int side, std::function<std::uint32_t(int, int)> pixel,
    std::function<bool(int, int)> transparent = [](int, int) { return false; }, int bit_count = 4) {
  Entry entry;
  entry.width = entry.height = static_cast<std::uint8_t>(side);
  entry.color_word = bit_count <= 8 ? 16 : 0;
  entry.data = DibBytes(Dib{.width = side,
                            .height = side,
                            .bit_count = bit_count,
                            .pixel = std::move(pixel),
                            .transparent = std::move(transparent)});
  return IcoBytes({entry});
}

Bytes Solid(int side, std::uint32_t index) {
  return IconFile(side, [index](int, int) { return index; });
}

class TemplateDrawingTest : public ::testing::Test {
 protected:
  TemplateDrawingTest() {
    const Bytes data = TemplateFormData();
    imaging::TMemoryStream in(data);
    image2.Picture().ReadFormData(in);
    image2.SetOnInvalidate([this] { ++invalidations; });
  }

  // One conversion as the page runs it: fill the template white, read the icon from its file,
  // draw it at (0, 0), write the template.
  Bytes Convert(const Bytes& ico) {
    const std::string path = folder.File("icon.ico");
    WriteFile(path, ico);
    imaging::DrawIcoFileOnTemplate(image2.EditCanvas(), path);
    imaging::TMemoryStream out;
    image2.Picture().Graphic()->WriteToStream(out);
    imaging::ReleaseIdleBitmapContexts();  // the click that ran the conversion has been handled
    return StreamBytes(out);
  }

  // Every pixel of a written template, checked against `expected`(x, y), top row 0.
  static void ExpectPixels(const Bytes& bmp, const std::function<std::uint8_t(int, int)>& expected) {
    ASSERT_EQ(bmp.size(), 2102u);
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (TemplatePixel(bmp, x, y) != expected(x, y) && ++wrong <= 5) {
          ADD_FAILURE() << "(" << x << ", " << y << "): " << int{TemplatePixel(bmp, x, y)} << " instead of "
                        << int{expected(x, y)};
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  TempDir folder;
  imaging::TImage image2;
  int invalidations = 0;
};

TEST_F(TemplateDrawingTest, OpaqueRedIconGivesIndex249Everywhere) {
  const Bytes bmp = Convert(Solid(32, 9));
  ExpectPixels(bmp, [](int, int) { return kRed; });
  EXPECT_EQ(invalidations, 2);  // the fill and the icon
}

TEST_F(TemplateDrawingTest, IconSizesLandInTheTopLeftCorner) {
  const auto pattern = [](int x, int y) { return static_cast<std::uint32_t>((x / 3 + y) % 16); };
  struct Case {
    int side;
  };
  for (const Case& c : {Case{16}, Case{48}}) {
    SCOPED_TRACE(c.side);
    const Bytes bmp = Convert(IconFile(c.side, pattern));
    ExpectPixels(
        bmp, [&](int x, int y) { return x < c.side && y < c.side ? kTemplateIndex[pattern(x, y)] : kWhite; });
  }
  // The top-left corner is the end of the file, which keeps the bottom row first.
  const Bytes bmp = Convert(Solid(16, 9));
  for (int row = 0; row < 32; ++row) {
    const std::size_t at = 1078 + 32 * static_cast<std::size_t>(row);
    EXPECT_EQ(Bytes(bmp.begin() + static_cast<std::ptrdiff_t>(at),
                    bmp.begin() + static_cast<std::ptrdiff_t>(at + 16)),
              Bytes(16, row >= 16 ? kRed : kWhite))
        << row;
  }
}

TEST_F(TemplateDrawingTest, MaskedPixelsStayWhiteOrInvertIt) {
  // Column 3 is transparent black, column 5 masked blue (inverting), the rest opaque red.
  const Bytes bmp = Convert(IconFile(
      32, [](int x, int) { return x == 3   ? 0u
                                  : x == 5 ? 12u
                                           : 9u; },
      [](int x, int) { return x == 3 || x == 5; }));
  ExpectPixels(bmp, [](int x, int) -> std::uint8_t {
    return x == 3 ? kWhite : x == 5 ? (kWhite ^ kBlue) : kRed;
  });
}

TEST_F(TemplateDrawingTest, AlphaIconsBlendOverWhiteThenMatchTheTable) {
  constexpr std::uint32_t kOpaque = 0xFF000000u, kHalf = 0x80000000u;
  const Bytes bmp = Convert(IconFile(
      32,
      [=](int x, int) -> std::uint32_t {
        if (x < 10) return kOpaque | gdi::RGB(255, 0, 0);
        if (x < 20) return kHalf | gdi::RGB(0, 0, 0);  // grey (127, 127, 127) on white
        return gdi::RGB(0, 0, 255);                    // alpha 0: nothing of it shows
      },
      [](int, int) { return false; }, 32));
  ExpectPixels(bmp, [](int x, int) -> std::uint8_t { return x < 10 ? kRed : x < 20 ? 248 : kWhite; });
}

TEST_F(TemplateDrawingTest, SecondConversionStartsFromWhite) {
  Convert(Solid(32, 9));
  const Bytes second = Convert(Solid(16, 12));
  ExpectPixels(second, [](int x, int y) { return x < 16 && y < 16 ? kBlue : kWhite; });
}

TEST_F(TemplateDrawingTest, ControlSizeLeavesTheTemplateAlone) {
  image2.SetWidth(48);
  image2.SetHeight(48);
  auto* bitmap = dynamic_cast<imaging::TBitmap*>(image2.Picture().Graphic());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 32);
  EXPECT_EQ(bitmap->Height(), 32);
  const Bytes bmp = Convert(Solid(48, 9));
  EXPECT_EQ(platform::LoadLE32(bmp, 18), 32u);
  EXPECT_EQ(platform::LoadLE32(bmp, 22), 32u);
  ExpectPixels(bmp, [](int, int) { return kRed; });
}

TEST_F(TemplateDrawingTest, WhatTheFileCutsShortReadsAsZeros) {
  const Bytes whole = IconFile(
      16, [](int, int) { return 9u; }, [](int, int) { return true; });
  // Every mask bit set: red pixels invert the white template.
  ExpectPixels(Convert(whole), [](int x, int y) { return x < 16 && y < 16 ? kWhite ^ kRed : kWhite; });
  // Without its 64 mask bytes the icon is opaque; without 64 colour bytes more, its top eight rows
  // (the last ones in the file) are index 0, black.
  const auto cut = [&](std::size_t bytes) { return Bytes(whole.begin(), whole.end() - std::ptrdiff_t(bytes)); };
  ExpectPixels(Convert(cut(64)), [](int x, int y) { return x < 16 && y < 16 ? kRed : kWhite; });
  ExpectPixels(Convert(cut(128)), [](int x, int y) { return x >= 16 || y >= 16 ? kWhite : y < 8 ? 0 : kRed; });
}

TEST_F(TemplateDrawingTest, FilesThatHoldNoIconFailAsTheReaderDoes) {
  const std::string missing = folder.File("missing.ico");
  try {
    imaging::DrawIcoFileOnTemplate(image2.EditCanvas(), missing);
    ADD_FAILURE() << "no error";
  } catch (const imaging::EFOpenError& e) {
    EXPECT_EQ(e.what(), "Cannot open file " + missing);
  }
  struct Case {
    Bytes file;
    const char* message;
  };
  for (const Case& c : {Case{Bytes{0, 0, 1}, "Stream read error"},
                        Case{IcoBytes({SolidEntry(16, 9)}, 2), "Icon image is not valid"},
                        Case{IcoBytes({}), "Icon image is not valid"}}) {
    SCOPED_TRACE(c.message);
    try {
      Convert(c.file);
      ADD_FAILURE() << "no error";
    } catch (const imaging::Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(TemplateDrawingTest, EditCanvasOfAnIconIsRefused) {
  imaging::TIcon icon;
  Read(icon, Solid(16, 9));
  image2.Picture().AssignGraphic(&icon);
  try {
    image2.EditCanvas();
    FAIL() << "no error";
  } catch (const imaging::EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Can only modify an image if it contains a bitmap");
  }
}

}  // namespace
}  // namespace imaging_test
