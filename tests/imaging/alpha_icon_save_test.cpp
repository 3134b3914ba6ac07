// Icons made from images with alpha, saved as the 16-colour file: the mask of a DIB entry is its
// own AND mask, that of a PNG entry is alpha below 128, and every masked pixel is colour 0, so that
// drawing the file with AND and exclusive-or leaves the background as it was.
#include <gtest/gtest.h>

#include <functional>

#include "imaging/icon.h"
#include "platform/extract/extract.h"
#include "tests/imaging/icon_fixtures.h"
#include "tests/platform/extract/image_builders.h"

namespace imaging_test {
namespace {

// Colour index (0 to 15) and mask bit of a pixel of the 32 x 32 16-colour file, top row 0.
struct Saved {
  Bytes file;
  int Index(int x, int y) const {
    const std::uint8_t pair =
        file.at(126 + static_cast<std::size_t>(31 - y) * 16 + static_cast<std::size_t>(x / 2));
    return x % 2 ? pair & 0x0F : pair >> 4;
  }
  bool Masked(int x, int y) const {
    return (file.at(638 + static_cast<std::size_t>(31 - y) * 4 + static_cast<std::size_t>(x / 8)) >>
            (7 - x % 8)) &
           1;
  }
};

// The icon the extractor makes of a one-entry .ico file, saved as the extraction page saves it.
Saved SaveExtracted(const extract_test::Bytes& image) {
  const extract_test::Bytes ico = extract_test::IcoFile({extract_test::Entry{32, 32, 32, 0, image}});
  const extract::MemoryFile source(ico);
  EXPECT_EQ(source.Count(), 1u);
  imaging::TIcon icon;
  icon.AdoptHandle(source.Extract(0));
  Saved saved{Written(icon)};
  EXPECT_EQ(saved.file.size(), 766u);
  return saved;
}

struct Expected {
  int index;
  bool masked;
};

void ExpectSaved(const Saved& saved, const std::function<Expected(int, int)>& expected) {
  int wrong = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Expected e = expected(x, y);
      if ((saved.Index(x, y) != e.index || saved.Masked(x, y) != e.masked) && ++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << "): index " << saved.Index(x, y) << " mask "
                      << saved.Masked(x, y) << ", expected " << e.index << " mask " << e.masked;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

constexpr int kRed = 9;
constexpr int kBlue = 12;

// A red square, an anti-aliased column of red at alpha 100 on its right edge that the AND mask
// keeps, and a grey shadow of alpha 60 below and right of it that the AND mask marks transparent.
bool Body(int x, int y) { return x >= 8 && x < 20 && y >= 8 && y < 20; }
bool Edge(int x, int y) { return x == 20 && y >= 8 && y < 20; }
bool Shadow(int x, int y) { return !Body(x, y) && !Edge(x, y) && x >= 12 && x < 24 && y >= 12 && y < 24; }

// A 32-bit entry with alpha is transparent where its AND mask or its alpha under 128 says so: the
// edge of alpha 100 goes, though the AND mask keeps it, and a favicon whose writer left the AND
// mask empty is saved without a black square or a black shadow.
TEST(AlphaIconSaveTest, DibEntryIsTransparentWhereItsAndMaskOrAlphaSays) {
  extract_test::Dib dib;
  dib.width = dib.height = 32;
  dib.pixel = [](int x, int y) {
    if (Body(x, y)) return extract_test::Argb(255, 255, 0, 0);
    if (Edge(x, y)) return extract_test::Argb(100, 255, 0, 0);
    if (Shadow(x, y)) return extract_test::Argb(60, 90, 90, 90);  // nearest grey if it were opaque
    return 0u;
  };
  const auto body_only = [](int x, int y) { return Body(x, y) ? Expected{kRed, false} : Expected{0, true}; };
  for (const bool and_mask : {true, false}) {
    SCOPED_TRACE(and_mask);
    dib.transparent = [=](int x, int y) { return and_mask && !Body(x, y) && !Edge(x, y); };
    ExpectSaved(SaveExtracted(extract_test::IconImage(dib)), body_only);
  }
}

TEST(AlphaIconSaveTest, PngEntryIsTransparentWhereAlphaIsBelowHalf) {
  // Blue with alpha rising from 0 at the left to 255 at the right (column 15: 123, 16: 131), and a
  // red pixel of alpha 100 in the top-right corner.
  const auto alpha = [](int x, int y) { return x == 31 && y == 0 ? 100u : std::uint32_t(x * 255 / 31); };
  extract_test::Png png;
  png.width = png.height = 32;
  png.sample = [&](int x, int y, int c) -> std::uint32_t {
    if (c == 3) return alpha(x, y);
    if (x == 31 && y == 0) return c == 0 ? 255 : 0;
    return c == 2 ? 255 : 0;
  };
  ExpectSaved(SaveExtracted(extract_test::PngBytes(png)), [&](int x, int y) {
    return alpha(x, y) < 128 ? Expected{0, true} : Expected{kBlue, false};
  });
}

// Rows that end inside a byte of colours and of mask bits: white at alpha 200, masked at (1, 0),
// (4, 0) and (0, 1).
TEST(AlphaIconSaveTest, MaskedColoursOfAnOddWidthAreColourZero) {
  const Bytes mask = {0x48, 0x00, 0x80, 0x00};  // rows of 2 bytes
  Bytes colors;
  for (int i = 0; i < 10; ++i) colors.insert(colors.end(), {255, 255, 255, 200});
  imaging::TIcon icon;
  icon.AdoptHandle(gdi::CreateIcon(gdi::HINSTANCE{}, 5, 2, 1, 32, mask, colors));
  const Bytes file = Written(icon);
  ASSERT_EQ(file.size(), 142u);  // rows of 4 bytes, colours from 126, the mask from 134
  // Bottom row first, two pixels a byte; the half past the last pixel stays 0.
  EXPECT_EQ(Bytes(file.begin() + 126, file.begin() + 134), (Bytes{0x0F, 0xFF, 0xF0, 0, 0xF0, 0xFF, 0x00, 0}));
  EXPECT_EQ(Bytes(file.begin() + 134, file.end()), (Bytes{0x80, 0, 0, 0, 0x48, 0, 0, 0}));
}

// Without alpha the mask and colours are drawn with AND and exclusive-or as they are: a masked
// coloured pixel inverts the screen and is written as it stands.
TEST(AlphaIconSaveTest, IconWithoutAlphaKeepsItsMaskedColours) {
  imaging::TIcon icon;
  icon.AdoptHandle(MakeIcon(
                       32, 32, [](int x, int) { return x < 16 ? gdi::RGB(255, 0, 0) : gdi::RGB(0, 0, 255); },
                       [](int x, int) { return x < 16; })
                       .release());
  ExpectSaved(Saved{Written(icon)}, [](int x, int) {
    return x < 16 ? Expected{kRed, true} : Expected{kBlue, false};
  });
}

}  // namespace
}  // namespace imaging_test
