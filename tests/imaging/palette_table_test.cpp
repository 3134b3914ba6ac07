/*
 * Converts DIB colour tables to GDI palettes and back, and checks the channel order, the entry
 * counts and the cases that give no palette. Section builds 2 by 2 DIB sections so that the same
 * conversion can be tried from a bitmap as well as from a plain table. The last tests cover two
 * in-place changes: filling in default colour masks and widening three-byte table entries to four.
 */
#include "imaging/palette_table.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/imaging/bitmap_fixtures.h"

namespace imaging_test {
namespace {

using imaging::OwnedBitmap;
using imaging::OwnedPalette;

OwnedBitmap Section(int bits, std::span<const gdi::RGBQUAD> table) {
  gdi::BITMAPINFO info{};
  // biClrUsed limits the section to the given entries; at 4 bits a zero would stand for all 16.
  // The table must fit in bmiColors, as the copy below checks no bound.
  info.bmiHeader = {.biSize = 40,
                    .biWidth = 2,
                    .biHeight = 2,
                    .biPlanes = 1,
                    .biBitCount = static_cast<gdi::WORD>(bits),
                    .biClrUsed = static_cast<gdi::DWORD>(table.size())};
  std::copy(table.begin(), table.end(), info.bmiColors.begin());
  gdi::BYTE* pixels = nullptr;
  return OwnedBitmap(gdi::CreateDIBSection(gdi::HDC{}, info, gdi::DIB_RGB_COLORS, &pixels));
}

TEST(PaletteTableTest, PaletteTakesTheTableColoursInOrder) {
  // RGBQUAD stores blue, green, red and PALETTEENTRY red, green, blue, so 1, 2, 3 becomes 3, 2, 1.
  // The fourth byte, 9, must come out as 0 in the entry flags.
  const std::vector<gdi::RGBQUAD> table = {{1, 2, 3, 9}, {4, 5, 6, 9}, {7, 8, 9, 9}};
  const OwnedPalette from_table = imaging::PaletteFromColorTable(table);
  const std::vector<gdi::PALETTEENTRY> expected = {{3, 2, 1, 0}, {6, 5, 4, 0}, {9, 8, 7, 0}};
  EXPECT_EQ(PaletteEntries(from_table.get()), expected);

  const OwnedBitmap section = Section(4, table);
  const OwnedPalette from_section = imaging::PaletteFromColorTable(section.get());
  EXPECT_EQ(PaletteEntries(from_section.get()), expected);
}

TEST(PaletteTableTest, NoEntriesGiveNoPalette) {
  EXPECT_FALSE(imaging::PaletteFromColorTable(std::span<const gdi::RGBQUAD>()));
  const OwnedBitmap deep = Section(24, {});
  EXPECT_FALSE(imaging::PaletteFromColorTable(deep.get()));
  // A section some other context holds cannot be read.
  const std::vector<gdi::RGBQUAD> table = {{1, 2, 3, 0}};
  const OwnedBitmap held = Section(8, table);
  const imaging::MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  const imaging::SelectedObject selected(dc.get(), held.get());
  EXPECT_FALSE(imaging::PaletteFromColorTable(held.get()));
}

TEST(PaletteTableTest, TableFromPaletteStopsAtTheHighestIndexAndTheTable) {
  const std::vector<gdi::RGBQUAD> colors = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
  const OwnedPalette palette = imaging::PaletteFromColorTable(colors);
  struct Case {
    std::size_t table_size;
    int highest;
    int written;
  };
  // The count is the smallest of the palette's 4 entries, highest + 1 and the table size: 256 and
  // 1 give 2, 3 and 255 give 3, and -1 gives none.
  for (const Case& c : {Case{256, 255, 4}, Case{256, 1, 2}, Case{3, 255, 3}, Case{256, -1, 0}}) {
    std::vector<gdi::RGBQUAD> table(c.table_size);
    EXPECT_EQ(imaging::ColorTableFromPalette(palette.get(), table, c.highest), c.written)
        << c.table_size << " " << c.highest;
    for (int i = 0; i < c.written; ++i)
      EXPECT_EQ(table[static_cast<std::size_t>(i)], colors[static_cast<std::size_t>(i)]);
  }
  std::vector<gdi::RGBQUAD> table(4);
  EXPECT_EQ(imaging::ColorTableFromPalette(gdi::HPALETTE{}, table, 255), 0);
}

TEST(PaletteTableTest, CopyIsASeparatePaletteOfTheSameEntries) {
  const std::vector<gdi::RGBQUAD> colors = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  const OwnedPalette palette = imaging::PaletteFromColorTable(colors);
  const OwnedPalette copy = imaging::CopyPalette(palette.get());
  EXPECT_NE(copy.get(), palette.get());
  EXPECT_EQ(PaletteEntries(copy.get()), PaletteEntries(palette.get()));
  EXPECT_FALSE(imaging::CopyPalette(gdi::HPALETTE{}));
}

TEST(PaletteTableTest, DefaultMasksOnlyForBitFieldsWithoutAFirstMask) {
  using Masks = std::array<gdi::DWORD, 3>;
  struct Case {
    gdi::WORD bits;
    gdi::DWORD compression;
    Masks given;
    Masks expected;
  };
  // A zero first mask triggers the defaults, and then all three are replaced: 0, 0x3E0, 0x1F
  // becomes the 5-6-5 set, while 0x7C00 in front keeps the 5-5-5 set. At 24 bits the masks stay
  // zero.
  for (const Case& c : {Case{16, gdi::BI_BITFIELDS, {}, {0xF800, 0x07E0, 0x001F}},
                        Case{32, gdi::BI_BITFIELDS, {}, {0xFF0000, 0x00FF00, 0x0000FF}},
                        Case{16, gdi::BI_BITFIELDS, {0, 0x3E0, 0x1F}, {0xF800, 0x07E0, 0x001F}},
                        Case{16, gdi::BI_BITFIELDS, {0x7C00, 0x3E0, 0x1F}, {0x7C00, 0x3E0, 0x1F}},
                        Case{16, gdi::BI_RGB, {}, {}}, Case{24, gdi::BI_BITFIELDS, {}, {}}}) {
    gdi::DIBSECTION dib{};
    dib.dsBmih.biBitCount = c.bits;
    dib.dsBmih.biCompression = c.compression;
    dib.dsBitfields = c.given;
    imaging::DefaultColorMasks(dib);
    EXPECT_EQ(dib.dsBitfields, c.expected) << c.bits << " " << c.compression;
  }
}

TEST(PaletteTableTest, TriplesWidenInPlace) {
  // Three triples take 9 bytes and three quads 12, so the buffer must already have the larger
  // size. Widening from the front without a copy would put the first quad's zero over the 4 at
  // byte 3 before it is read.
  std::vector<std::uint8_t> table = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE};
  imaging::TriplesToQuads(table, 3);
  EXPECT_EQ(table, (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));
  std::vector<std::uint8_t> small(11);
  EXPECT_THROW(imaging::TriplesToQuads(small, 3), std::out_of_range);
}

}  // namespace
}  // namespace imaging_test
