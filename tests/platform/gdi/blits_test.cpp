// StretchBlt, BitBlt, FillRect and the clip box.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

// Two memory contexts, one for a source and one for a destination bitmap.
class BlitTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use both contexts without
  // checking them again.
  void SetUp() override { ASSERT_TRUE(src_.get() && dest_.get()); }
  MemoryDc src_, dest_;
};

// A 32-bit DIB section from top-row-first colours.
void Paint(const DibSection& s, const std::vector<COLORREF>& colors) {
  // The list must hold at least width times height colours, since the index is not checked. In a
  // 2x2 section pixel (1, 1) reads entry 1 * 2 + 1 = 3.
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) s.SetColor(x, y, colors[std::size_t(y) * s.width() + x]);
}

TEST_F(BlitTest, CopiesAndEnlargesByReplication) {
  DibSection source(2, 2, 32);
  ASSERT_TRUE(source.ok());
  Paint(source, {kRed, kGreen, kBlue, kWhite});
  Selection s(src_.get(), source.get());

  {
    // The false makes this target top-down while the source is bottom-up, so a copy that ignored
    // row order would come out upside down.
    DibSection target(3, 2, 32, {}, false);
    Selection d(dest_.get(), target.get());
    // Destination and source are both 2x2, so nothing is scaled. Column 0 lies outside the
    // rectangle and must stay black, which is why entries 0 and 3 of the list below are kBlack.
    ASSERT_TRUE(StretchBlt(dest_.get(), 1, 0, 2, 2, src_.get(), 0, 0, 2, 2, SRCCOPY));
    const std::vector<COLORREF> want = {kBlack, kRed, kGreen, kBlack, kBlue, kWhite};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(target.Color(i % 3, i / 3), want[i]) << "pixel " << i;
  }
  {
    DibSection target(3, 2, 32);
    Selection d(dest_.get(), target.get());
    // One column is taken from source x = 1, which holds green above white. Column 1 of the target
    // must stay untouched.
    ASSERT_TRUE(BitBlt(dest_.get(), 0, 0, 1, 2, src_.get(), 1, 0, SRCCOPY));
    EXPECT_EQ(target.Color(0, 0), kGreen);
    EXPECT_EQ(target.Color(0, 1), kWhite);
    EXPECT_EQ(target.Color(1, 0), kBlack);
    EXPECT_EQ(target.Color(1, 1), kBlack);
  }
  {
    DibSection target(4, 4, 32);
    Selection d(dest_.get(), target.get());
    ASSERT_TRUE(StretchBlt(dest_.get(), 0, 0, 4, 4, src_.get(), 0, 0, 2, 2, SRCCOPY));
    // Doubling repeats each source pixel in a 2x2 block: columns 0 and 1 show source column 0,
    // columns 2 and 3 show column 1.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(target.Color(x, y), source.Color(x / 2, y / 2)) << "at " << x << "," << y;
  }
}

// Checks a 3x2 to 9x5 enlargement against a per-pixel formula, for packed and byte-wide targets,
// three left edges, and one operation that ignores the destination and one that reads it.
TEST_F(BlitTest, EnlargingFillsEveryRowFromItsSourceRowAtAnyAlignment) {
  // Sixteen distinct colours, so that every colour matches one index exactly.
  std::vector<RGBQUAD> table;
  for (int i = 0; i < 16; ++i) table.push_back(RGBQUAD{BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 5), 0});
  // Source and targets share this table, so an index maps to itself and the test can compare
  // indexes instead of colours.
  DibSection source(3, 2, 8, table);
  ASSERT_TRUE(source.ok());
  const BYTE pattern[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) source.Index(x, y) = pattern[y][x];
  Selection s(src_.get(), source.get());
  constexpr BYTE kBackground = 7;
  for (WORD bits : {WORD(4), WORD(8)}) {
    // At 4 bits two pixels share a byte, so the odd left edges 1 and 3 start in the middle of one
    // and its other half must survive.
    for (int left : {0, 1, 3}) {
      for (DWORD rop : {SRCCOPY, SRCINVERT}) {
        DibSection target(13, 6, bits, table);
        ASSERT_TRUE(target.ok());
        // Thirteen 4-bit pixels need 7 bytes, and 0x77 puts index 7 in both halves, matching
        // kBackground. At 8 bits each pixel has its own byte.
        for (int y = 0; y < 6; ++y) std::fill_n(target.Row(y), bits == 8 ? 13 : 7, bits == 8 ? kBackground : 0x77);
        Selection d(dest_.get(), target.get());
        // The widest case ends at 3 + 9 = 12, so column 12 and row 5 are never covered and reveal
        // writes outside the rectangle.
        ASSERT_TRUE(StretchBlt(dest_.get(), left, 0, 9, 5, src_.get(), 0, 0, 3, 2, rop));
        for (int y = 0; y < 6; ++y) {
          for (int x = 0; x < 13; ++x) {
            const BYTE* row = target.Row(y);
            // In a 4-bit row the even pixel is the high half of its byte and the odd pixel the low
            // half.
            const int got = bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
            int want = kBackground;
            if (x >= left && x < left + 9 && y < 5) {
              // Integer division picks the source pixel. Rows 0 to 2 give 0 and rows 3 and 4 give
              // 1, an uneven split of 5 rows over 2. At y = 3, x = left + 4 this is pattern[1][1]
              // = 5, and SRCINVERT then expects 5 ^ 7 = 2.
              const int from = pattern[y * 2 / 5][(x - left) * 3 / 9];
              want = rop == SRCCOPY ? from : from ^ kBackground;
            }
            EXPECT_EQ(got, want) << bits << " bits, left " << left << ", rop " << rop << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// Two pixels shrunk to one are combined with a bitwise AND per channel in BLACKONWHITE mode,
// whether they lie side by side or one above the other.
TEST_F(BlitTest, ShrinkingInTheDefaultModeAndsWhatItDrops) {
  EXPECT_EQ(GetStretchBltMode(dest_.get()), BLACKONWHITE);
  struct Case {
    COLORREF a, b, anded;
  };
  // Yellow (255, 255, 0) and cyan (0, 255, 255) share only green. The last case uses partial
  // bytes: F0 & 3C = 30, 0F & FF = 0F, FF & 81 = 81.
  for (const Case& c : {Case{kYellow, kCyan, kGreen}, Case{kWhite, kRed, kRed}, Case{kRed, kBlue, kBlack},
                        Case{RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0xFF, 0x81), RGB(0x30, 0x0F, 0x81)}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.a << " and " << c.b);
    for (bool horizontal : {true, false}) {
      DibSection source(horizontal ? 2 : 1, horizontal ? 1 : 2, 32);
      DibSection target(1, 1, 32);
      Paint(source, {c.a, c.b});
      Selection s(src_.get(), source.get());
      Selection d(dest_.get(), target.get());
      ASSERT_TRUE(StretchBlt(dest_.get(), 0, 0, 1, 1, src_.get(), 0, 0, source.width(), source.height(), SRCCOPY));
      EXPECT_EQ(target.Color(0, 0), c.anded) << (horizontal ? "2x1" : "1x2");
    }
  }
}

TEST_F(BlitTest, ColorOnColorKeepsOneOfTheDroppedPixels) {
  DibSection source(2, 1, 32);
  DibSection target(1, 1, 32);
  Paint(source, {kYellow, kCyan});
  Selection s(src_.get(), source.get());
  Selection d(dest_.get(), target.get());
  // The setter returns the mode it replaces, which is still the default because the fixture gives
  // each test new contexts.
  EXPECT_EQ(SetStretchBltMode(dest_.get(), COLORONCOLOR), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(dest_.get(), 0, 0, 1, 1, src_.get(), 0, 0, 2, 1, SRCCOPY));
  const COLORREF seen = target.Color(0, 0);
  // Either source pixel may survive. Green, the AND of the two, would mean that the new mode had
  // no effect.
  EXPECT_TRUE(seen == kYellow || seen == kCyan) << std::hex << seen;
}

// 0 bits take the destination's text colour, 1 bits its background colour.
TEST_F(BlitTest, MonochromeToColourUsesTheDestinationsColours) {
  // The leftmost pixel is the highest bit, so 0x5 reads 0 1 0 1. The second byte pads the row to
  // 16 bits.
  const Bytes bits = {0x50, 0x00};  // 0 1 0 1
  Object<HBITMAP> mono(CreateBitmap(4, 1, 1, 1, bits));
  DibSection target(4, 1, 32);
  Selection s(src_.get(), mono.get());
  Selection d(dest_.get(), target.get());
  SetTextColor(dest_.get(), kRed);
  SetBkColor(dest_.get(), kBlue);
  // The source context gets two other colours, so taking the colours from the wrong context would
  // show green or yellow.
  SetTextColor(src_.get(), kGreen);
  SetBkColor(src_.get(), kYellow);
  ASSERT_TRUE(StretchBlt(dest_.get(), 0, 0, 4, 1, src_.get(), 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(target.Color(0, 0), kRed);
  EXPECT_EQ(target.Color(1, 0), kBlue);
  EXPECT_EQ(target.Color(2, 0), kRed);
  EXPECT_EQ(target.Color(3, 0), kBlue);
}

// A pixel of the source's background colour gives 1, every other pixel 0.
TEST_F(BlitTest, ColourToMonochromeUsesTheSourcesBackground) {
  DibSection source(4, 1, 32);
  Paint(source, {kRed, kWhite, kRed, kBlack});
  Selection s(src_.get(), source.get());
  struct Case {
    COLORREF background;
    BYTE bits;
  };
  // Red sits at pixels 0 and 2, giving 1010 or 0xA0. White at pixel 1 gives 0100, and black at
  // pixel 3 gives 0001.
  for (const Case& c : {Case{kRed, 0xA0}, Case{kWhite, 0x40}, Case{kBlack, 0x10}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.background);
    Object<HBITMAP> mono(CreateBitmap(4, 1, 1, 1));
    {
      // The inner scope ends the selection before the bits are read back.
      Selection d(dest_.get(), mono.get());
      SetBkColor(src_.get(), c.background);
      // No source pixel is green, so matching against the destination's background would give all
      // zeros and fail.
      SetBkColor(dest_.get(), kGreen);
      ASSERT_TRUE(StretchBlt(dest_.get(), 0, 0, 4, 1, src_.get(), 0, 0, 4, 1, SRCCOPY));
    }
    Bytes out(2);
    ASSERT_EQ(GetBitmapBits(mono.get(), out), 2);
    // Only the high four bits belong to pixels; the rest of the row is padding.
    EXPECT_EQ(out[0] & 0xF0, c.bits);
  }
}

// On a destination with a colour table the operation combines indexes, not colours.
TEST_F(BlitTest, RasterOperationsWorkOnIndexes) {
  const std::vector<RGBQUAD> table = TemplateTable();
  DibSection source(4, 1, 32);
  // These 32-bit colours must first be turned into table indexes; the operation is then applied to
  // those.
  Paint(source, {kRed, kRed, kGreen, kWhite});
  Selection s(src_.get(), source.get());
  struct Case {
    const char* name;
    DWORD rop;
    std::vector<int> indexes;
  };
  // Destination indexes 7 (silver), 255 (white), 249 (red), 0 (black); source red 249, green 250, white 255.
  const std::vector<Case> cases = {
      {"SRCCOPY", SRCCOPY, {249, 249, 250, 255}},
      {"SRCAND", SRCAND, {7 & 249, 249, 249 & 250, 0}},
      {"SRCINVERT", SRCINVERT, {7 ^ 249, 255 ^ 249, 249 ^ 250, 255}},
      {"SRCPAINT", SRCPAINT, {7 | 249, 255, 249 | 250, 255}},
      {"NOTSRCCOPY", NOTSRCCOPY, {255 - 249, 255 - 249, 255 - 250, 0}},
  };
  // Each case needs a new target, because most of the operations read what the destination held
  // before. Pixel 2 under SRCINVERT shows the rule: 249 ^ 250 = 3, a dark yellow, whereas
  // combining the colours red and green would give bright yellow, index 251.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DibSection target(4, 1, 8, table);
    ASSERT_TRUE(target.ok());
    const BYTE before[4] = {7, 255, 249, 0};
    for (int x = 0; x < 4; ++x) target.Index(x, 0) = before[x];
    Selection d(dest_.get(), target.get());
    ASSERT_TRUE(StretchBlt(dest_.get(), 0, 0, 4, 1, src_.get(), 0, 0, 4, 1, c.rop));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.Index(x, 0), c.indexes[x]) << "pixel " << x;
  }
}

// Rows of 4 pixels are 16 bytes with no padding, so a write past a row's end would show in the next row.
TEST_F(BlitTest, ClipsAtTheDestinationsEdges) {
  DibSection source(4, 4, 32);
  // Each pixel gets its own colour, so a copy shifted by even one row or column is noticed.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) source.SetColor(x, y, RGB(10 + x, 20 + y, 30));
  Selection s(src_.get(), source.get());
  struct Case {
    int x, y;
  };
  // The first case runs off the right and bottom, the second starts left of and above the target.
  // The last two leave a single pixel in view, at (3, 0) and (0, 3).
  for (const Case& c : {Case{2, 1}, Case{-1, -2}, Case{3, -3}, Case{-3, 3}}) {
    SCOPED_TRACE(::testing::Message() << "at " << c.x << "," << c.y);
    for (bool stretch : {false, true}) {
      DibSection target(4, 4, 32);
      ASSERT_TRUE(target.ok());
      Selection d(dest_.get(), target.get());
      // Stretched: the source's top-left 2x2 doubled onto the same 4x4 area.
      const BOOL ok = stretch ? StretchBlt(dest_.get(), c.x, c.y, 4, 4, src_.get(), 0, 0, 2, 2, SRCCOPY)
                              : StretchBlt(dest_.get(), c.x, c.y, 4, 4, src_.get(), 0, 0, 4, 4, SRCCOPY);
      EXPECT_TRUE(ok);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          // Clipping must not move or rescale the picture. With the copy at -1,-2, target pixel
          // (0, 0) is offset (1, 2): it shows source (1, 2) unscaled, or (0, 1) when doubled.
          const int sx = x - c.x, sy = y - c.y;
          const bool covered = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
          const COLORREF want = !covered ? kBlack : stretch ? source.Color(sx / 2, sy / 2) : source.Color(sx, sy);
          EXPECT_EQ(target.Color(x, y), want) << (stretch ? "stretched " : "") << "pixel " << x << "," << y;
        }
    }
  }
}

// Icon masks go from DIB rows to a screen bitmap and back to monochrome with the contexts' defaults.
TEST_F(BlitTest, MaskSurvivesTheTripThroughAScreenBitmap) {
  // The way back to one bit depends on this default: white pixels equal the source's background
  // and become 1, black ones become 0.
  EXPECT_EQ(GetBkColor(src_.get()), kWhite);
  EXPECT_EQ(GetTextColor(src_.get()), kBlack);
  const RGBQUAD bw[2] = {Quad(kBlack), Quad(kWhite)};
  const BITMAPINFO info = MakeInfo(8, 2, 1, bw);
  // Each 8-pixel row is padded to 4 bytes, and the positive height makes the first one, 0x0F, the
  // bottom row.
  const Bytes rows = {0x0F, 0, 0, 0, 0xA5, 0, 0, 0};  // bottom row first
  ScreenDc screen;
  Object<HBITMAP> colour(CreateDIBitmap(screen.get(), info.bmiHeader, CBM_INIT, rows, info, DIB_RGB_COLORS));
  Object<HBITMAP> mono(CreateBitmap(8, 2, 1, 1));
  ASSERT_TRUE(colour && mono);
  {
    Selection s(src_.get(), colour.get());
    Selection d(dest_.get(), mono.get());
    ASSERT_TRUE(StretchBlt(dest_.get(), 0, 0, 8, 2, src_.get(), 0, 0, 8, 2, SRCCOPY));
  }
  Bytes out(4);
  ASSERT_EQ(GetBitmapBits(mono.get(), out), 4);
  // Bitmap bits come back top row first with 2 bytes a row, so 0xA5 is at 0 and 0x0F at 2. Bytes 1
  // and 3 are padding.
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[2], 0x0F);
}

// --- FillRect ---

class FillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must come before the fill, which writes straight through the section's pointer.
    ASSERT_TRUE(surface_.ok() && dc_.get());
    surface_.FillColor(kBlack);
    selected_ = std::make_unique<Selection>(dc_.get(), surface_.get());
  }
  void TearDown() override { selected_.reset(); }

  // A set of size one means that the whole row has a single colour.
  std::set<COLORREF> RowColors(int y) const {
    std::set<COLORREF> out;
    for (int x = 0; x < 16; ++x) out.insert(surface_.Color(x, y));
    return out;
  }
  std::set<COLORREF> ColumnColors(int x) const {
    std::set<COLORREF> out;
    for (int y = 0; y < 16; ++y) out.insert(surface_.Color(x, y));
    return out;
  }

  // Members are destroyed in reverse order, so the bitmap is out of the context before either is
  // freed.
  DibSection surface_{16, 16, 32};
  MemoryDc dc_;
  std::unique_ptr<Selection> selected_;
};

TEST_F(FillTest, SolidBrushFillsHalfOpenRectangle) {
  Object<HBRUSH> red(CreateSolidBrush(kRed));
  ASSERT_TRUE(FillRect(dc_.get(), RECT{1, 2, 4, 5}, red.get()));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The right and bottom edges are excluded: columns 1 to 3 and rows 2 to 4, nine pixels, turn
      // red.
      const bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
      EXPECT_EQ(surface_.Color(x, y), inside ? kRed : kBlack) << x << "," << y;
    }
}

TEST_F(FillTest, ClipsToTheSurface) {
  Object<HBRUSH> red(CreateSolidBrush(kRed));
  FillRect(dc_.get(), RECT{-5, -5, 100, 2}, red.get());
  FillRect(dc_.get(), RECT{14, 10, 40, 11}, red.get());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The first rectangle leaves rows 0 and 1 in view, the second only columns 14 and 15 of row
      // 10.
      const bool inside = y < 2 || (y == 10 && x >= 14);
      EXPECT_EQ(surface_.Color(x, y), inside ? kRed : kBlack) << x << "," << y;
    }
}

TEST_F(FillTest, EmptyAndInvertedRectanglesDrawNothing) {
  Object<HBRUSH> red(CreateSolidBrush(kRed));
  FillRect(dc_.get(), RECT{3, 3, 3, 8}, red.get());
  // Right and bottom are smaller than left and top. The corners must not be swapped into a 6x6
  // square.
  FillRect(dc_.get(), RECT{8, 8, 2, 2}, red.get());
  for (int y = 0; y < 16; ++y) EXPECT_EQ(RowColors(y), std::set<COLORREF>{kBlack}) << "row " << y;
}

TEST_F(FillTest, HollowBrushesDrawNothing) {
  // The brush carries red although it is hollow, so painting with its colour would show.
  Object<HBRUSH> hollow(CreateBrushIndirect(LOGBRUSH{BS_HOLLOW, kRed, 0}));
  ASSERT_TRUE(hollow);
  FillRect(dc_.get(), RECT{0, 0, 16, 16}, hollow.get());
  FillRect(dc_.get(), RECT{0, 0, 16, 16}, handle_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  for (int y = 0; y < 16; ++y) EXPECT_EQ(RowColors(y), std::set<COLORREF>{kBlack}) << "row " << y;
}

// Hatch lines repeat every 8 pixels; the pattern's exact phase is the device's choice.
TEST_F(FillTest, HatchedBrushDrawsLines) {
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    // Without this the horizontal lines of the first round would remain under the vertical ones.
    surface_.FillColor(kBlack);
    Object<HBRUSH> hatch(CreateBrushIndirect(LOGBRUSH{BS_HATCHED, kRed, horizontal ? HS_HORIZONTAL : HS_VERTICAL}));
    ASSERT_TRUE(hatch);
    ASSERT_TRUE(FillRect(dc_.get(), RECT{0, 0, 16, 16}, hatch.get()));
    int lines = 0;
    for (int i = 0; i < 16; ++i) {
      const std::set<COLORREF> line = horizontal ? RowColors(i) : ColumnColors(i);
      // Stops here on a mixed line, since the next check looks at the first colour only.
      ASSERT_EQ(line.size(), 1u) << "line " << i << " is not uniform";
      if (*line.begin() == kRed) ++lines;
      const std::set<COLORREF> repeat = horizontal ? RowColors((i + 8) % 16) : ColumnColors((i + 8) % 16);
      EXPECT_EQ(line, repeat) << "line " << i;
    }
    // A solid or an empty fill would pass the uniformity and repeat checks, so at least one line
    // and one gap are required.
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 16);
  }
}

TEST(FillIndexedTest, SolidBrushesMapToTheNearestEntry) {
  const std::vector<RGBQUAD> table = TemplateTable();
  struct Case {
    COLORREF color;
    int index;
  };
  // Black also fills entries 10 to 245, yet index 0 is expected, the lowest. (160, 160, 163) is
  // one step of blue from entry 247, which is (160, 160, 164).
  for (const Case& c : {Case{kWhite, 255}, Case{kSilver, 7}, Case{kRed, 249}, Case{kBlack, 0},
                        Case{RGB(250, 250, 250), 255}, Case{RGB(160, 160, 163), 247}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.color);
    DibSection target(32, 32, 8, table);
    MemoryDc dc;
    ASSERT_TRUE(target.ok());
    // Index 1 is not the answer in any case, so a pixel the fill missed counts as wrong.
    target.FillIndex(1);
    Selection selected(dc.get(), target.get());
    Object<HBRUSH> brush(CreateSolidBrush(c.color));
    RECT box;
    ASSERT_EQ(GetClipBox(dc.get(), box), SIMPLEREGION);
    ASSERT_TRUE(FillRect(dc.get(), box, brush.get()));
    // Counting gives one failure per colour instead of up to 1024.
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) wrong += target.Index(x, y) != c.index;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ClipBoxTest, BoundsOfTheSelectedBitmapOrTheScreen) {
  MemoryDc dc;
  RECT box;
  ASSERT_EQ(GetClipBox(dc.get(), box), SIMPLEREGION);
  // A new memory context holds a 1x1 bitmap until another is selected.
  EXPECT_EQ(box, (RECT{0, 0, 1, 1}));
  {
    Object<HBITMAP> bitmap(CreateBitmap(5, 3, 1, 32));
    Selection selected(dc.get(), bitmap.get());
    ASSERT_EQ(GetClipBox(dc.get(), box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 5, 3}));
  }
  {
    DibSection section(32, 32, 8, TemplateTable());
    Selection selected(dc.get(), section.get());
    ASSERT_EQ(GetClipBox(dc.get(), box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 32, 32}));
  }
  ScreenDc screen;
  ASSERT_EQ(GetClipBox(screen.get(), box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
}

}  // namespace
}  // namespace gdi_test
