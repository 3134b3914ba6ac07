// The nearest-colour memo answers exactly what a scan of the whole table answers.
#include "platform/gdi/color_match.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/pixel_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/platform/gdi/nearest_scan.h"

namespace gdi_test {
namespace {

using gdi::RGBQUAD;

TEST(ColorMatcherTest, TiesAndRepeatsGoToTheLowestIndex) {
  // Black repeated, two greys at the same distance from (100, 100, 100), white last.
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0},       {90, 90, 90, 0}, {0, 0, 0, 7},
                                      {110, 110, 110, 0}, {90, 90, 90, 0}, {255, 255, 255, 0}};
  const gdi::detail::ColorMatcher matcher(table);
  EXPECT_EQ(matcher.Match(0x000000), 0u);
  EXPECT_EQ(matcher.Match(0x646464), 1u);
  EXPECT_EQ(matcher.Match(0x5A5A5A), 1u);
  EXPECT_EQ(matcher.Match(0xFFFFFF), 5u);
  EXPECT_EQ(matcher.Match(0xFF6E6E6E), 3u);  // the top byte is not part of the colour
  EXPECT_EQ(gdi::detail::ColorMatcher({}).Match(0x123456), 0u);
}

TEST(ColorMatcherTest, EveryAnswerIsTheScansAnswer) {
  std::mt19937 random(14);
  for (int round = 0; round < 20; ++round) {
    // Small palettes with many repeats as well as full random ones.
    std::vector<RGBQUAD> table(round % 2 ? 256 : 1 + round);
    for (RGBQUAD& q : table) {
      const std::uint32_t v = random() % (round % 4 == 3 ? 4 : 0x1000000);
      q = RGBQUAD{std::uint8_t(v * 85), std::uint8_t(v >> 8), std::uint8_t(v >> 16), 0};
    }
    const auto matcher = gdi::detail::MatcherFor(table);
    // Twice over the same colours: the second pass is answered from the memo.
    std::vector<std::uint32_t> colors(3000);
    for (auto& c : colors) c = random() % 3 ? random() & 0xFFFFFF : random() & 0x0F0F0F;
    for (int pass = 0; pass < 2; ++pass)
      for (std::uint32_t c : colors)
        ASSERT_EQ(matcher->Match(c), Scan(table, c)) << "colour " << std::hex << c;
    EXPECT_EQ(gdi::detail::MatcherFor(table), matcher);  // an equal table shares it
  }
}

TEST(ColorMatcherTest, TablesOfFewColoursAnswerAsTheScanDoes) {
  // Most cells of such tables have one winning entry; the rest keep a run of candidates.
  std::mt19937 random(20);
  std::vector<std::vector<RGBQUAD>> tables;
  std::vector<RGBQUAD> twenty;
  for (int i = 0; i < 20; ++i)
    twenty.push_back(RGBQUAD{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 0});
  std::vector<RGBQUAD> padded;  // 20 colours over 256 entries, repeats and ties included
  for (int i = 0; i < 256; ++i) padded.push_back(twenty[std::size_t(i * 7 % 20)]);
  tables.push_back(padded);
  tables.push_back(twenty);
  std::vector<RGBQUAD> greys;  // close together, so that many cells hold several candidates
  for (int i = 0; i < 40; ++i) greys.push_back(RGBQUAD{std::uint8_t(100 + i), std::uint8_t(100 + i), std::uint8_t(100 + i), 0});
  tables.push_back(greys);
  std::vector<RGBQUAD> nine;  // one past the tables that are scanned whole
  for (int i = 0; i < 9; ++i) nine.push_back(RGBQUAD{std::uint8_t(i * 31), std::uint8_t(255 - i * 17), std::uint8_t(i * 5), 0});
  tables.push_back(nine);
  // Random colours, and the corners and edges of coarse cells, cells and sub-cells.
  std::vector<std::uint32_t> colors;
  for (int i = 0; i < 20000; ++i) colors.push_back(random() & 0xFFFFFF);
  constexpr int kEdges[] = {0,   1,   2,   3,   4,   7,   8,   9,   15,  16,  17,  103, 104,
                            111, 112, 119, 120, 127, 128, 135, 136, 239, 240, 251, 252, 254, 255};
  for (int r : kEdges)
    for (int g : kEdges)
      for (int b : kEdges) colors.push_back(std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b));
  for (const auto& table : tables) {
    const gdi::detail::ColorMatcher matcher(table);
    for (int pass = 0; pass < 2; ++pass)
      for (std::uint32_t c : colors)
        ASSERT_EQ(matcher.Match(c), Scan(table, c)) << table.size() << " entries, colour " << std::hex << c;
  }
}

TEST(ColorMatcherTest, ARowIntoAPaletteIsMatchedPixelByPixel) {
  // Runs of one colour, colours that differ only in alpha, and lone colours between runs.
  gdi::detail::BitmapObj bitmap;
  bitmap.is_dib = true;
  bitmap.bpp = 8;
  std::mt19937 random(7);
  for (int i = 0; i < 256; ++i)
    bitmap.table.push_back(RGBQUAD{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 0});
  std::vector<std::uint32_t> row;
  for (int run = 0; run < 200; ++run) {
    const std::uint32_t c = random() & 0xFFFFFF;
    const int length = int(random() % 5);
    for (int k = 0; k < length; ++k) row.push_back(c | (std::uint32_t(random()) & 0xFF000000u));
    if (run % 3 == 0) row.push_back(random() & 0xFFFFFF);
  }
  std::vector<std::uint32_t> values = row;
  gdi::detail::FromArgbRow(bitmap, values.data(), int(values.size()));
  for (std::size_t i = 0; i < row.size(); ++i)
    ASSERT_EQ(values[i], Scan(bitmap.table, row[i])) << "pixel " << i << " colour " << std::hex << row[i];
}

TEST(ColorMatcherTest, AMonochromeBitmapTakesTheNearerOfBlackAndWhite) {
  gdi::detail::BitmapObj bitmap;  // a device bitmap of one bit
  const std::vector<RGBQUAD> black_white = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::mt19937 random(3);
  std::vector<std::uint32_t> row;
  // Every split of the sums around the middle, and random colours with random alpha.
  for (int sum = 370; sum <= 395; ++sum)
    for (int r = std::max(0, sum - 510); r <= std::min(255, sum); r += 7) {
      const int g = std::min(255, sum - r), b = sum - r - g;
      if (b <= 255) row.push_back(std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b));
    }
  for (int i = 0; i < 2000; ++i) row.push_back(std::uint32_t(random()));
  std::vector<std::uint32_t> values = row;
  gdi::detail::FromArgbRow(bitmap, values.data(), int(values.size()));
  for (std::size_t i = 0; i < row.size(); ++i) {
    ASSERT_EQ(values[i], Scan(black_white, row[i])) << "colour " << std::hex << row[i];
    ASSERT_EQ(gdi::detail::FromArgb(bitmap, row[i]), values[i]) << "colour " << std::hex << row[i];
  }
}

}  // namespace
}  // namespace gdi_test
