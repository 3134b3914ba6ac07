// DIB rows straight onto 32-bit pixels give the bytes the general row primitives give: read the
// values, take their colours, write them as 32-bit pixels.
#include "platform/gdi/bgra_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gdi/pixel_format.h"

namespace gdi_test {
namespace {

using gdi::BYTE;
using gdi::DWORD;
using gdi::detail::BgraRows;
using gdi::detail::BitmapObj;

std::vector<BYTE> General(const BitmapObj& from, const BYTE* row, int width) {
  std::vector<gdi::detail::Pixel> line(static_cast<std::size_t>(width));
  gdi::detail::ReadRow(from.bpp, row, 0, width, line.data());
  gdi::detail::ToArgbRow(from, line.data(), width);
  std::vector<BYTE> out(4 * std::size_t(width));
  gdi::detail::WriteRow(32, out.data(), 0, width, line.data());
  return out;
}

struct Format {
  int bpp;
  std::size_t entries;  // of the colour table
  std::array<DWORD, 3> masks;
};

TEST(BgraRowsTest, GivesWhatTheGeneralPrimitivesGive) {
  const Format formats[] = {
      {1, 2, {}},
      {4, 16, {}},
      {4, 5, {}},     // indexes past the table are black
      {8, 256, {}},
      {8, 200, {}},
      {24, 0, {}},
      {16, 0, {0x7C00, 0x03E0, 0x001F}},
      {16, 0, {0xF800, 0x07E0, 0x001F}},
      {16, 0, {0x0F00, 0x00F0, 0x000F}},
      {16, 0, {0x7C00, 0, 0x001F}},   // a channel without bits is 0
      {16, 0, {0x8000, 0x4000, 0x0001}},
      {32, 0, {0xFF0000, 0x00FF00, 0x0000FF}},
      {32, 0, {0x0000FF00, 0x00FF0000, 0xFF000000}},
      {32, 0, {0x00F00000, 0x000FF000, 0x00000FF0}},
  };
  std::mt19937 random(7);
  for (const Format& f : formats) {
    BitmapObj from;
    from.is_dib = true;
    from.bpp = f.bpp;
    for (std::size_t i = 0; i < f.entries; ++i)
      from.table.push_back({BYTE(random()), BYTE(random()), BYTE(random()), BYTE(random())});
    from.pixel_masks = f.masks;
    const auto rows = BgraRows::For(from);
    ASSERT_TRUE(rows) << f.bpp << " bits";
    for (const int width : {1, 2, 7, 8, 9, 33}) {
      std::vector<BYTE> row((std::size_t(width) * std::size_t(f.bpp) + 7) / 8 + 4);
      for (BYTE& b : row) b = BYTE(random());
      std::vector<BYTE> out(4 * std::size_t(width));
      rows->Convert(row.data(), width, out.data());
      EXPECT_EQ(out, General(from, row.data(), width)) << f.bpp << " bits, width " << width;
    }
  }
}

TEST(BgraRowsTest, MasksItCannotLookUpGoTheGeneralWay) {
  BitmapObj from;
  from.is_dib = true;
  from.bpp = 32;
  from.pixel_masks = {0x3FF00000, 0x000FFC00, 0x000003FF};  // 10 bits a channel
  EXPECT_FALSE(BgraRows::For(from));
  from.bpp = 16;
  from.pixel_masks = {0xA000, 0x0500, 0x0005};  // gaps in each mask
  EXPECT_FALSE(BgraRows::For(from));
}

}  // namespace
}  // namespace gdi_test
