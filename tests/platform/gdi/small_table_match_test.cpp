// The cell matcher of small tables answers exactly what a scan of the whole table answers.
#include "platform/gdi/small_table_match.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/platform/gdi/nearest_scan.h"

namespace gdi_test {
namespace {

using gdi::BYTE;
using gdi::RGBQUAD;
using gdi::detail::SmallTableMatcher;

RGBQUAD Rgb(int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; }

const std::vector<RGBQUAD> kStandard = {
    Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
    Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(128, 128, 128),
    Rgb(192, 192, 192), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
    Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};

TEST(SmallTableMatcherTest, TheStandardColoursWithTheirTies) {
  const SmallTableMatcher& matcher = gdi::detail::StandardColorsMatcher();
  ASSERT_TRUE(matcher.SameTable(kStandard));
  struct Case {
    std::uint32_t rgb;
    std::uint32_t index;
  };
  const Case cases[] = {
      {0x000000, 0},  {0xFFFFFF, 15}, {0x404040, 0},  // as near black as grey (7)
      {0x400000, 0},                                  // as near black as dark red
      {0xA0A0A0, 7},                                  // as near grey as silver
      {0xC0C0C0, 8},  {0xE0E0E0, 15}, {0xDFDFDF, 8}, {0xC00000, 9},   {0xBF0000, 1},
      {0x00C000, 10}, {0x0000BF, 4},  {0x808080, 7}, {0xFF808080, 7},  // the top byte is not part of the
                                                                       // colour
  };
  for (const Case& c : cases) EXPECT_EQ(matcher.Match(c.rgb), c.index) << "colour " << std::hex << c.rgb;
  // Every colour whose channels are each within one cell of the others' borders, and more at random.
  std::vector<int> levels;
  for (int v = 0; v < 256; ++v)
    if (v % 8 <= 1 || v % 8 >= 6 || v % 37 == 3) levels.push_back(v);
  for (int r : levels)
    for (int g : levels)
      for (int b : levels) {
        const std::uint32_t rgb = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        ASSERT_EQ(matcher.Match(rgb), Scan(kStandard, rgb)) << "colour " << std::hex << rgb;
      }
  std::mt19937 random(16);
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t rgb = random() & 0xFFFFFF;
    ASSERT_EQ(matcher.Match(rgb), Scan(kStandard, rgb)) << "colour " << std::hex << rgb;
  }
}

TEST(SmallTableMatcherTest, AnySmallTableWithRepeatsAndTies) {
  std::mt19937 random(4);
  for (int round = 0; round < 24; ++round) {
    // From one entry to sixteen; few levels a channel make equal distances and repeated entries.
    std::vector<RGBQUAD> table(std::size_t(1 + round % 16));
    const int levels = round % 3 == 0 ? 256 : 3 + round % 4;
    for (RGBQUAD& q : table)
      q = Rgb(int(random() % levels) * 255 / (levels - 1), int(random() % levels) * 255 / (levels - 1),
              int(random() % levels) * 255 / (levels - 1));
    const SmallTableMatcher matcher(table);
    for (int i = 0; i < 60000; ++i) {
      // Half of them on a coarse lattice, where ties between entries of few levels fall.
      const std::uint32_t v = random();
      const std::uint32_t rgb =
          i % 2 ? v & 0xFFFFFF : (v % 18) * 15 << 16 | (v / 18 % 18) * 15 << 8 | (v / 324 % 18) * 15;
      ASSERT_EQ(matcher.Match(rgb), Scan(table, rgb)) << "round " << round << " colour " << std::hex << rgb;
    }
  }
  EXPECT_EQ(SmallTableMatcher({}).Match(0x123456), 0u);
}

TEST(SmallTableMatcherTest, ARowOfPixelsPacksTwoIndexesAByte) {
  const SmallTableMatcher& matcher = gdi::detail::StandardColorsMatcher();
  std::mt19937 random(9);
  for (const int step : {3, 4}) {
    for (const int n : {0, 1, 2, 7, 32}) {
      std::vector<BYTE> pixels(std::size_t(step * n));
      for (BYTE& p : pixels) p = BYTE(random());
      std::vector<BYTE> out(std::size_t(n / 2 + 2), 0xEE);
      matcher.MatchRow4(pixels.data(), step, n, out.data());
      for (int x = 0; x < n; ++x) {
        const BYTE* p = pixels.data() + step * x;
        const std::uint32_t rgb = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        const unsigned got = x % 2 ? out[std::size_t(x / 2)] & 0x0F : out[std::size_t(x / 2)] >> 4;
        ASSERT_EQ(got, Scan(kStandard, rgb)) << "step " << step << " pixel " << x;
      }
      if (n % 2) {
        EXPECT_EQ(out[std::size_t(n / 2)] & 0x0F, 0) << "step " << step << " width " << n;
      }
      EXPECT_EQ(out[std::size_t((n + 1) / 2)], 0xEE) << "step " << step << " width " << n;
    }
  }
}

}  // namespace
}  // namespace gdi_test
