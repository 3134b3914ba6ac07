// Palettes: creation, entries, selection and their use by DIB reads.
#include <algorithm>
#include <array>
#include <vector>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

// Checks palettes through their handles: what they hold, how they enter a device context, and how
// a DIB read then uses them. Entries go in through CreatePalette and come back through
// GetPaletteEntries. Selection goes through SelectPalette, which hands back the palette it
// replaces, so a test can chain selections and restore the first. The last test joins both halves,
// as the entries of the selected palette become the colour table and decide the pixel indexes.
TEST(PaletteTest, KeepsItsEntries) {
  const std::vector<PALETTEENTRY> entries = {Entry(kRed), Entry(kGreen), Entry(kBlue), {1, 2, 3, 0}};
  Object<HPALETTE> palette(CreatePalette(LOGPALETTE{0x300, entries}));
  ASSERT_TRUE(palette);
  // An empty destination copies nothing and asks for the number of entries.
  EXPECT_EQ(GetPaletteEntries(palette.get(), 0, {}), 4u);

  std::array<PALETTEENTRY, 4> all{};
  ASSERT_EQ(GetPaletteEntries(palette.get(), 0, all), 4u);
  EXPECT_TRUE(std::equal(all.begin(), all.end(), entries.begin()));

  // From an offset, and never past the end.
  std::array<PALETTEENTRY, 8> tail{};
  // The filler shows where copying stops: from offset 2 of 4 only two slots are written, so
  // tail[2] must keep its nines.
  tail.fill(PALETTEENTRY{9, 9, 9, 9});
  ASSERT_EQ(GetPaletteEntries(palette.get(), 2, tail), 2u);
  EXPECT_EQ(tail[0], Entry(kBlue));
  EXPECT_EQ(tail[1], (PALETTEENTRY{1, 2, 3, 0}));
  EXPECT_EQ(tail[2], (PALETTEENTRY{9, 9, 9, 9}));
  EXPECT_EQ(GetPaletteEntries(palette.get(), 4, tail), 0u);
}

TEST(PaletteTest, HalftonePaletteHas256EntriesWithBlackAndWhite) {
  Object<HPALETTE> a(CreateHalftonePalette(HDC{}));
  Object<HPALETTE> b(CreateHalftonePalette(HDC{}));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  WORD count = 0;
  // The result is the number of bytes written, 2 for a WORD; the entry count itself arrives in
  // count.
  ASSERT_EQ(GetObjectA(a.get(), count), 2);
  EXPECT_EQ(count, 256);
  std::array<PALETTEENTRY, 256> entries{};
  ASSERT_EQ(GetPaletteEntries(a.get(), 0, entries), 256u);
  const auto has = [&](COLORREF c) {
    return std::any_of(entries.begin(), entries.end(), [&](PALETTEENTRY e) { return FromEntry(e) == c; });
  };
  EXPECT_TRUE(has(kBlack));
  EXPECT_TRUE(has(kWhite));
  EXPECT_TRUE(has(kRed));
}

TEST(PaletteTest, SelectPaletteReturnsThePreviousOne) {
  MemoryDc dc;
  Object<HPALETTE> first(CreateHalftonePalette(HDC{}));
  const PALETTEENTRY entries[2] = {Entry(kRed), Entry(kBlue)};
  Object<HPALETTE> second(CreatePalette(LOGPALETTE{0x300, entries}));
  const HPALETTE stock = handle_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));

  EXPECT_EQ(SelectPalette(dc.get(), first.get(), 0), stock);
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), HGDIOBJ(first.get()));
  EXPECT_EQ(SelectPalette(dc.get(), second.get(), 1), first.get());
  // The context is declared first and so destroyed last; putting the stock palette back leaves
  // neither of the others selected when their owners go.
  EXPECT_EQ(SelectPalette(dc.get(), stock, 1), second.get());
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), HGDIOBJ(stock));
}

TEST(PaletteTest, SelectObjectRefusesPalettes) {
  MemoryDc dc;
  Object<HPALETTE> palette(CreateHalftonePalette(HDC{}));
  EXPECT_FALSE(SelectObject(dc.get(), palette.get()));
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
}

// A read of up to 8 bits takes its table from the palette selected in the context.
TEST(PaletteTest, DibReadsUseTheSelectedPalette) {
  // Black fills index 0 and 5 to 15, so a near-black pixel also meets a tie, which index 0 wins.
  std::vector<PALETTEENTRY> sixteen(16, Entry(kBlack));
  sixteen[1] = Entry(kRed);
  sixteen[2] = Entry(kWhite);
  sixteen[3] = Entry(kRed);  // equally near: index 1 wins
  sixteen[4] = Entry(RGB(0, 0, 200));
  Object<HPALETTE> palette(CreatePalette(LOGPALETTE{0x300, sixteen}));
  Object<HBITMAP> bitmap(ColorBitmap(4, 1, {kWhite, kRed, RGB(0, 0, 255), RGB(1, 1, 1)}));
  MemoryDc dc;
  ASSERT_TRUE(palette && bitmap && dc.get());
  const HPALETTE previous = SelectPalette(dc.get(), palette.get(), 0);
  RealizePalette(dc.get());

  for (WORD bits : {WORD(4), WORD(8)}) {
    SCOPED_TRACE(bits);
    BITMAPINFO info = MakeInfo(4, 1, bits);
    Bytes out(4, 0xEE);
    ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, 1, out, info, DIB_RGB_COLORS), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(FromQuad(info.bmiColors[i]), FromEntry(sixteen[i])) << "entry " << i;
    // Pure blue is 55 from the blue of entry 4 and 255 from black, so it gives 4; RGB(1, 1, 1)
    // falls to black at 0.
    const std::vector<int> want = {2, 1, 4, 0};
    std::vector<int> seen;
    if (bits == 4) {
      // The left pixel sits in the high half of each byte, so the row starts 0x21, 0x40.
      seen = {out[0] >> 4, out[0] & 15, out[1] >> 4, out[1] & 15};
    } else {
      seen = {out[0], out[1], out[2], out[3]};
    }
    EXPECT_EQ(seen, want);
  }
  SelectPalette(dc.get(), previous, 0);
}

}  // namespace
}  // namespace gdi_test
