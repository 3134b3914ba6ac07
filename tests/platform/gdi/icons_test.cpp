// Icons: creation, their bitmaps, drawing and the shared application icon.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

using gdi::testing::Kind;
using gdi::testing::LiveObjects;

// Monochrome rows, most significant bit first, padded to 2-byte words; `set` is top row first.
Bytes MonoRows(int width, int height, const std::vector<bool>& set) {
  // Rows round up to whole 16-bit words, which is what CreateIcon takes: a width of 2 gives 17 /
  // 16 * 2 = 2 bytes, a width of 17 gives 4. DIB rows are padded to 4 bytes instead, so the two
  // layouts must not be mixed.
  const int stride = (width + 15) / 16 * 2;
  Bytes out(std::size_t(stride) * height);
  // `set` must hold width * height entries. For a 2x2 picture with {0, 1, 1, 0}, x = 1 of the top
  // row sets 0x40 and x = 0 of the next row sets 0x80, giving 40 00 80 00; the padding bits stay
  // 0.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (set[std::size_t(y) * width + x]) out[std::size_t(y) * stride + x / 8] |= BYTE(0x80 >> (x % 8));
  return out;
}

// Alpha defaults to 0, so a list of pixels that leaves it out makes an icon drawn by mask and
// image. One non-zero alpha anywhere switches the whole icon to blending.
struct Pixel {
  bool mask;  // 1: transparent or inverting
  COLORREF color;
  BYTE alpha = 0;
};

// Takes the pixels top row first, width * height of them, and splits them into the two images
// CreateIcon wants. The colour rows need no padding because every pixel is already 4 bytes.
HICON MakeIcon(int width, int height, const std::vector<Pixel>& pixels) {
  std::vector<bool> mask;
  Bytes color;
  for (const Pixel& p : pixels) {
    mask.push_back(p.mask);
    // The byte order is blue, green, red, alpha, so kRed with alpha 0xFF becomes 0, 0, 255, 0xFF.
    color.insert(color.end(), {GetBValue(p.color), GetGValue(p.color), GetRValue(p.color), p.alpha});
  }
  return CreateIcon(HINSTANCE{}, width, height, 1, 32, MonoRows(width, height, mask), color);
}

// The 8-bit target the callers draw into, bottom row stored first, with its context.
struct Target {
  Target(int width, int height, BYTE fill) : section(width, height, 8, TemplateTable()) {
    // A constructor cannot hold ASSERT_TRUE, which returns from the function, so a failed setup is
    // recorded here and the test runs on.
    EXPECT_TRUE(section.ok() && dc.get());
    section.FillIndex(fill);
    selected = std::make_unique<Selection>(dc.get(), section.get());
  }
  // The selection has to end while the context and the section still exist. The member order says
  // the same: `selected` is declared last and so would be destroyed first.
  ~Target() { selected.reset(); }
  // With width and height left at 0 the icon is drawn at its own size; DI_NORMAL draws mask and
  // image together.
  BOOL Draw(HICON icon, int x = 0, int y = 0, int width = 0, int height = 0) const {
    return DrawIconEx(dc.get(), x, y, icon, width, height, 0, HBRUSH{}, DI_NORMAL);
  }
  DibSection section;
  MemoryDc dc;
  std::unique_ptr<Selection> selected;
};

TEST(IconInfoTest, ColourIconGivesCopiesOwnedByTheCaller) {
  const std::vector<Pixel> pixels = {
      {false, kRed, 0xFF}, {true, kBlack, 0x22}, {true, kGreen, 0x33}, {false, kBlue, 0x44}};
  IconOwner icon(MakeIcon(2, 2, pixels));
  ASSERT_TRUE(icon.get());
  // Counted once the icon exists, so that whatever the icon itself holds is in the baseline and
  // only the copies handed out by GetIconInfo show up as a difference.
  const std::size_t bitmaps = LiveObjects(Kind::Bitmap);

  ICONINFO info;
  // Cleared first, so that the 1 expected below can only have come from the call.
  info.fIcon = 0;
  ASSERT_TRUE(GetIconInfo(icon.get(), info));
  EXPECT_EQ(info.fIcon, 1);
  ASSERT_TRUE(info.hbmMask && info.hbmColor);
  EXPECT_EQ(LiveObjects(Kind::Bitmap), bitmaps + 2);

  BITMAP bm;
  ASSERT_EQ(GetObjectA(info.hbmMask, bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  Bytes mask(4);
  ASSERT_EQ(GetBitmapBits(info.hbmMask, mask), 4);
  // Pixels 1 and 2 are the masked ones: the second of the top row is 0x40, the first of the bottom
  // row 0x80, each row filled up to two bytes.
  EXPECT_EQ(mask, (Bytes{0x40, 0x00, 0x80, 0x00}));

  ASSERT_EQ(GetObjectA(info.hbmColor, bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  Bytes color(16);
  ASSERT_EQ(GetBitmapBits(info.hbmColor, color), 16);
  // The alpha bytes 0x22 and 0x33 belong to masked pixels and must still come back unchanged, as
  // must the green under the mask.
  EXPECT_EQ(color, (Bytes{0, 0, 255, 0xFF, 0, 0, 0, 0x22, 0, 255, 0, 0x33, 255, 0, 0, 0x44}));

  // A second call gives new bitmaps; freeing them leaves the icon whole.
  ICONINFO again;
  ASSERT_TRUE(GetIconInfo(icon.get(), again));
  EXPECT_NE(again.hbmMask, info.hbmMask);
  EXPECT_NE(again.hbmColor, info.hbmColor);
  for (HBITMAP b : {info.hbmMask, info.hbmColor, again.hbmMask, again.hbmColor}) EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(LiveObjects(Kind::Bitmap), bitmaps);
  // The top-left pixel is red with alpha 0xFF, so over the fill of 255 it must land as 249, the
  // template index of red. That shows the icon kept its own pixels when the four copies were
  // deleted.
  Target target(2, 2, 255);
  EXPECT_TRUE(target.Draw(icon.get()));
  EXPECT_EQ(target.section.Index(0, 0), 249);
}

// The bits of an icon's bitmaps, mask then colour.
Bytes IconBits(HICON icon) {
  ICONINFO info;
  if (!GetIconInfo(icon, info)) return {};
  // The buffers only need to be larger than any icon passed in; GetBitmapBits reports how many
  // bytes it wrote and the vectors are cut to that. The largest case here, 17x5, takes 20 bytes of
  // mask and 340 of colour.
  Bytes mask(4096), color(65536);
  mask.resize(std::size_t(GetBitmapBits(info.hbmMask, mask)));
  color.resize(std::size_t(GetBitmapBits(info.hbmColor, color)));
  // GetIconInfo hands over new bitmaps on each call, so they are deleted here or every comparison
  // would leave two behind.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  mask.insert(mask.end(), color.begin(), color.end());
  return mask;
}

// Straight from DIB rows, an icon has the bits of the two bitmaps CreateDIBitmap makes and the
// icon CreateIcon makes of their bits; what those refuse, it refuses.
TEST(CreateIconFromDIBTest, GivesTheBitsOfBitmapsMadeFirst) {
  struct Case {
    const char* name;
    // A negative height means the rows are stored top first; a positive one means bottom first.
    LONG width, height;
    WORD bits;
    int table;  // entries
    DWORD compression;
    bool made;
  };
  const std::vector<Case> cases = {
      {"1 bit", 13, 3, 1, 2, BI_RGB, true},
      {"4 bits, short table", 5, 4, 4, 3, BI_RGB, true},
      {"8 bits, top-down", 7, -2, 8, 256, BI_RGB, true},
      {"16 bits", 3, 3, 16, 0, BI_RGB, true},
      {"24 bits", 9, 2, 24, 0, BI_RGB, true},
      {"32 bits with alpha", 17, 5, 32, 0, BI_RGB, true},
      {"32 bits, bit fields", 4, 4, 32, 0, BI_BITFIELDS, false},  // the mask's header cannot have them
  };
  // A fixed seed repeats the same tables and pixels on each run with the same library, so a
  // failing case can be reproduced.
  std::srand(5);
  ScreenDc screen;
  // A fresh memory context holds a monochrome bitmap, so the bitmap made for it below is a 1-bit
  // mask, while the one made for the screen is 32-bit.
  MemoryDc mono;
  ASSERT_TRUE(screen.get() && mono.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RGBQUAD> table;
    for (int i = 0; i < c.table; ++i) table.push_back(RGBQUAD{BYTE(std::rand()), BYTE(std::rand()), BYTE(std::rand()), 0});
    BITMAPINFO info = MakeInfo(c.width, c.height, c.bits, table, c.compression);
    if (c.compression == BI_BITFIELDS) SetMasks(info, 0xFF0000, 0x00FF00, 0x0000FF);
    const int rows = std::abs(c.height);
    // Rows are sized by the DIB rule, whole 4-byte units: 9 pixels of 24 bits are 27 bytes and
    // take 28, and a 13-pixel mask row takes 4.
    Bytes color(std::size_t(Stride(c.width, c.bits) * rows)), mask(std::size_t(Stride(c.width, 1) * rows));
    for (BYTE& b : color) b = BYTE(std::rand());
    for (BYTE& b : mask) b = BYTE(std::rand());
    IconOwner direct(CreateIconFromDIB(info, color, mask));
    // Read at once, since the calls that follow may set the last error themselves and the two
    // codes are compared below.
    const DWORD direct_error = direct.get() ? 0 : GetLastError();

    Object<HBITMAP> color_bitmap(CreateDIBitmap(screen.get(), info.bmiHeader, CBM_INIT, color, info, DIB_RGB_COLORS));
    // The mask shares the picture's size, row direction and compression, and differs only in depth
    // and table. Keeping the compression is what makes the bit-field case fail: a 1-bit header
    // cannot carry it.
    BITMAPINFO mask_info = info;
    mask_info.bmiHeader.biBitCount = 1;
    mask_info.bmiHeader.biClrUsed = 2;
    mask_info.bmiColors[0] = Quad(kBlack);
    mask_info.bmiColors[1] = Quad(kWhite);
    Object<HBITMAP> mask_bitmap(CreateDIBitmap(mono.get(), mask_info.bmiHeader, CBM_INIT, mask, mask_info, DIB_RGB_COLORS));
    const DWORD made_error = color_bitmap && mask_bitmap ? 0 : GetLastError();
    ASSERT_EQ(bool(direct.get()), c.made);
    ASSERT_EQ(bool(color_bitmap && mask_bitmap), c.made);
    if (!c.made) {
      EXPECT_EQ(direct_error, made_error);
      continue;
    }
    // Bitmap bits are laid out differently from the DIB rows above: 4 bytes per pixel for colour,
    // and mask rows in 2-byte words. A 13-pixel mask row is 2 bytes here against 4 in the DIB.
    Bytes color_bits(std::size_t(4 * c.width * rows)), mask_bits(std::size_t((c.width + 15) / 16 * 2 * rows));
    ASSERT_EQ(GetBitmapBits(color_bitmap.get(), color_bits), LONG(color_bits.size()));
    ASSERT_EQ(GetBitmapBits(mask_bitmap.get(), mask_bits), LONG(mask_bits.size()));
    // Uses `rows`, not c.height, because the bits read back run from the top row down whatever the
    // sign of the DIB's height was.
    IconOwner made(CreateIcon(HINSTANCE{}, c.width, rows, 1, 32, mask_bits, color_bits));
    ASSERT_TRUE(made.get());
    EXPECT_EQ(IconBits(direct.get()), IconBits(made.get()));
  }
  // Rows shorter than the description asks are refused.
  const BITMAPINFO info = MakeInfo(4, 4, 24);
  // 4 pixels of 24 bits make a 12-byte row, so the picture needs 48 bytes, and the mask needs 4
  // rows of 4 bytes, 16. Each call is one byte short in one of the two.
  EXPECT_FALSE(CreateIconFromDIB(info, Bytes(47), Bytes(16)));
  EXPECT_FALSE(CreateIconFromDIB(info, Bytes(48), Bytes(15)));
}

TEST(IconInfoTest, MonochromeIconHasADoubleHeightMaskAndNoColourBitmap) {
  const Bytes and_bits = {0x40, 0x00, 0x80, 0x00};
  const Bytes xor_bits = {0xC0, 0x00, 0x00, 0x00};
  IconOwner icon(CreateIcon(HINSTANCE{}, 2, 2, 1, 1, and_bits, xor_bits));
  ASSERT_TRUE(icon.get());
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon.get(), info));
  Object<HBITMAP> mask(info.hbmMask);
  EXPECT_FALSE(info.hbmColor);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(mask.get(), bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmWidth, 2);
  // With no colour bitmap, the mask carries both halves: 2 rows of AND bits on top and 2 rows of
  // XOR bits below, so a 2x2 icon reports a height of 4.
  EXPECT_EQ(bm.bmHeight, 4);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  Bytes bits(8);
  ASSERT_EQ(GetBitmapBits(mask.get(), bits), 8);
  EXPECT_EQ(bits, (Bytes{0x40, 0x00, 0x80, 0x00, 0xC0, 0x00, 0x00, 0x00}));
}

TEST(CreateIconTest, RefusesBadInput) {
  // Exactly what a 2x2 icon needs: two mask rows of 2 bytes and four colour pixels of 4 bytes. The
  // cases view these buffers through spans and trim them, so both must outlive the list.
  const Bytes mask(4), color(16);
  struct Case {
    const char* name;
    int width, height;
    BYTE bits;
    std::span<const BYTE> and_bits, xor_bits;
  };
  // Each case breaks one thing only. The monochrome image needs 4 bytes and gets 2; the 8-bit case
  // has plenty of bytes and is refused for its depth alone.
  const std::vector<Case> cases = {
      {"short mask", 2, 2, 32, std::span(mask).first(3), color},
      {"short colour", 2, 2, 32, mask, std::span(color).first(15)},
      {"short monochrome image", 2, 2, 1, mask, std::span(mask).first(2)},
      {"8 bits", 2, 2, 8, mask, color},
      {"no width", 0, 2, 32, mask, color},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused call must leave nothing allocated, so the total over all kinds is compared before
    // and after.
    const std::size_t live = LiveObjects();
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CreateIcon(HINSTANCE{}, c.width, c.height, 1, c.bits, c.and_bits, c.xor_bits));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(LiveObjects(), live);
  }
}

// Mask AND then image XOR, on the indexes of the target's table.
TEST(DrawIconTest, CombinesMaskAndImageOnIndexes) {
  struct Case {
    const char* name;
    Pixel pixel;
    BYTE before, after;
  };
  // An opaque pixel ANDs the index with 0 and then XORs in the nearest entry, so red over 255
  // gives 0 ^ 249 = 249. A transparent one ANDs with 255 and XORs with 0, keeping what was there.
  // An inverting one keeps the index and flips it: 255 ^ 250 = 5, 7 ^ 249 = 254.
  const std::vector<Case> cases = {
      {"opaque red", {false, kRed}, 255, 249},
      {"opaque white", {false, kWhite}, 7, 255},
      {"opaque black", {false, kBlack}, 255, 0},
      {"opaque near grey", {false, RGB(160, 160, 163)}, 255, 247},
      {"transparent", {true, kBlack}, 255, 255},
      {"transparent over silver", {true, kBlack}, 7, 7},
      {"inverting green", {true, kGreen}, 255, 255 ^ 250},
      {"inverting red over silver", {true, kRed}, 7, 7 ^ 249},
  };
  const int n = int(cases.size());
  std::vector<Pixel> pixels;
  for (const Case& c : cases) pixels.push_back(c.pixel);
  IconOwner icon(MakeIcon(n, 1, pixels));
  ASSERT_TRUE(icon.get());
  // The callers set their own text colour before drawing; the mask must not pick it up.
  for (bool own_colours : {false, true}) {
    SCOPED_TRACE(own_colours ? "navy text on yellow" : "default colours");
    Target target(n, 1, 0);
    for (int x = 0; x < n; ++x) target.section.Index(x, 0) = cases[x].before;
    if (own_colours) {
      // A GDI blit from a monochrome source to a colour target turns 0 bits into the text colour
      // and 1 bits into the background colour. Were the mask drawn with navy and yellow instead of
      // black and white, the AND would leave wrong indexes.
      SetTextColor(target.dc.get(), RGB(0, 0, 128));
      SetBkColor(target.dc.get(), kYellow);
    }
    ASSERT_TRUE(target.Draw(icon.get()));
    for (int x = 0; x < n; ++x) EXPECT_EQ(target.section.Index(x, 0), cases[x].after) << cases[x].name;
  }
}

// Icon pixels in template colours, so that every pixel shows where it landed; the bottom-right
// pixel is transparent, so that the mask is seen to move with the picture.
constexpr BYTE kMarks[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252};
// Not among kMarks, so a pixel the icon painted can never be mistaken for one it left alone.
constexpr BYTE kFill = 255;

// The index expected at an icon pixel: with side 4, (2, 1) is position 6 and gives kMarks[6] = 7,
// while (3, 3) gives kFill.
BYTE Mark(int side, int x, int y) { return x == side - 1 && y == side - 1 ? kFill : kMarks[(y * side + x) % 16]; }

HICON MarkedIcon(int side) {
  const std::vector<RGBQUAD> table = TemplateTable();
  std::vector<Pixel> pixels;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const bool transparent = Mark(side, x, y) == kFill;
      // Black under a set mask bit XORs with index 0 and so leaves the target as it was; the other
      // pixels use a colour straight from the table, so that matching brings back the same index.
      pixels.push_back({transparent, transparent ? kBlack : FromQuad(table[Mark(side, x, y)])});
    }
  return MakeIcon(side, side, pixels);
}

// Where an icon lands: its own size at width and height 0 (a larger icon is not shrunk, its
// top-left part shows), stretched to a given size, clipped at the target's edges.
TEST(DrawIconTest, PlacesTheIconAsAsked) {
  struct Case {
    const char* name;
    int icon, target;      // sides
    int x, y, w, h;        // as passed; w, h of 0 mean the icon's own size
    int cover_w, cover_h;  // the size it lands at
  };
  const std::vector<Case> cases = {
      {"same size fills the target", 32, 32, 0, 0, 0, 0, 32, 32},
      {"smaller fills the top-left corner", 16, 32, 0, 0, 0, 0, 16, 16},
      {"larger shows its top-left part", 8, 4, 0, 0, 0, 0, 8, 8},
      {"given size stretches", 2, 4, 0, 0, 4, 4, 4, 4},
      {"clipped right and above", 4, 4, 2, -1, 0, 0, 4, 4},
      {"clipped left and below", 4, 4, -1, 2, 0, 0, 4, 4},
      {"only its top-left pixel inside", 4, 4, 3, 3, 0, 0, 4, 4},
      {"only its bottom-right pixel inside", 4, 4, -3, -3, 0, 0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IconOwner icon(MarkedIcon(c.icon));
    ASSERT_TRUE(icon.get());
    Target target(c.target, c.target, kFill);
    EXPECT_TRUE(target.Draw(icon.get(), c.x, c.y, c.w, c.h));
    int wrong = 0;
    for (int y = 0; y < c.target; ++y)
      for (int x = 0; x < c.target; ++x) {
        const int ix = x - c.x, iy = y - c.y;
        const bool covered = ix >= 0 && ix < c.cover_w && iy >= 0 && iy < c.cover_h;
        // Maps a target pixel back to its icon pixel: a 2-pixel icon stretched to 4 has column 3
        // coming from 3 * 2 / 4 = 1. At its own size the factor cancels out. `covered` is tested
        // first, so negative offsets never reach the division.
        const BYTE want = covered ? Mark(c.icon, ix * c.icon / c.cover_w, iy * c.icon / c.cover_h) : kFill;
        // Only the first three mismatches are printed, but all are counted, which keeps a
        // misplaced 32x32 icon from flooding the log.
        if (target.section.Index(x, y) != want && ++wrong <= 3)
          ADD_FAILURE() << x << "," << y << ": " << int(target.section.Index(x, y)) << " instead of " << int(want);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Any non-zero alpha: the image is blended by its alpha and the mask no longer matters.
TEST(DrawIconTest, AlphaBlendsOverWhite) {
  const std::vector<Pixel> pixels = {
      {true, kRed, 255},  // the mask would invert it
      {false, kBlue, 0},  // the mask would paint it
      {false, kBlack, 128},
      {false, kGreen, 255},
  };
  IconOwner icon(MakeIcon(4, 1, pixels));
  DibSection surface(4, 1, 32);
  MemoryDc dc;
  ASSERT_TRUE(icon.get() && surface.ok());
  surface.FillColor(kWhite);
  Selection selected(dc.get(), surface.get());
  ASSERT_TRUE(DrawIconEx(dc.get(), 0, 0, icon.get(), 0, 0, 0, HBRUSH{}, DI_NORMAL));
  EXPECT_EQ(surface.Color(0, 0), kRed);
  EXPECT_EQ(surface.Color(1, 0), kWhite);
  const COLORREF half = surface.Color(2, 0);
  // Black at alpha 128 over white leaves 255 * 127 / 255 = 127 in every channel; the margin of 2
  // allows for a different rounding.
  for (int channel : {GetRValue(half), GetGValue(half), GetBValue(half)}) EXPECT_NEAR(channel, 127, 2);
  EXPECT_EQ(surface.Color(3, 0), kGreen);
}

// The rules written out plainly, one pixel at a time: the nearest entry (lowest index among
// equals), an index past a short table reading as black, the blend rounded to the nearest level.
BYTE NearestOf(const std::vector<RGBQUAD>& table, int r, int g, int b) {
  // The start value lies above the largest possible distance, 3 * 255 * 255 = 195075, so the first
  // entry is always taken. The strict comparison then keeps the lowest index among equals.
  int best = 0, best_distance = 1 << 30;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    if (dr * dr + dg * dg + db * db < best_distance) {
      best_distance = dr * dr + dg * dg + db * db;
      best = int(i);
    }
  }
  return BYTE(best);
}

TEST(DrawIconTest, OnIndexesAtItsOwnSizeEveryPixelIsTheRulesAnswer) {
  std::srand(14);
  const auto random_byte = [] { return BYTE(std::rand() & 0xFF); };
  std::vector<RGBQUAD> short_table;  // indexes from 24 on read as black
  for (int i = 0; i < 24; ++i) short_table.push_back(RGBQUAD{random_byte(), random_byte(), random_byte(), 0});
  struct Case {
    const char* name;
    std::vector<RGBQUAD> table;
    int x, y;
    bool alpha;
  };
  const std::vector<Case> cases = {
      {"mask and image, template", TemplateTable(), 0, 0, false},
      {"mask and image, clipped, short table", short_table, -3, 5, false},
      {"alpha, template", TemplateTable(), 0, 0, true},
      {"alpha, clipped, short table", short_table, 6, -2, true},
  };
  // The offsets cut the 13-pixel icon on two sides. At (-3, 5) its columns 3 to 12 land in 0 to 9
  // and its rows 0 to 10 in 5 to 15; at (6, -2) columns 0 to 9 and rows 2 to 12 show.
  constexpr int kSide = 13, kTarget = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Pixel> pixels;
    for (int i = 0; i < kSide * kSide; ++i) {
      // Runs of one colour as well as lone ones; alpha of 0, 255 and between.
      const COLORREF color = i % 3 == 1 ? pixels.back().color : RGB(random_byte(), random_byte(), random_byte());
      // Without c.alpha every alpha is 0, which keeps the icon on the mask path. With it, pixel 1
      // always has 255, so blending is certain. The colour copy above first happens at i = 1, when
      // the list already has an entry to copy.
      const BYTE alpha = !c.alpha ? 0 : i % 4 == 0 ? 0 : i % 4 == 1 ? 255 : random_byte();
      pixels.push_back({std::rand() % 2 == 0, color, alpha});
    }
    IconOwner icon(MakeIcon(kSide, kSide, pixels));
    ASSERT_TRUE(icon.get());
    DibSection section(kTarget, kTarget, 8, c.table);
    MemoryDc dc;
    ASSERT_TRUE(section.ok() && dc.get());
    std::vector<BYTE> before(kTarget * kTarget);
    // The indexes are kept because drawing overwrites them. They span 0 to 255, so with the
    // 24-entry table many lie past its end.
    for (int i = 0; i < kTarget * kTarget; ++i)
      section.Index(i % kTarget, i / kTarget) = before[std::size_t(i)] = random_byte();
    {
      Selection selected(dc.get(), section.get());
      ASSERT_TRUE(DrawIconEx(dc.get(), c.x, c.y, icon.get(), 0, 0, 0, HBRUSH{}, DI_NORMAL));
    }
    // The mask's 0 and 1 bits become whichever entries are nearest to black and white. In the
    // template these are 0 and 255, a plain clear and keep, but in a random short table they can
    // be any index, and the AND then mixes bits.
    const BYTE black = NearestOf(c.table, 0, 0, 0), white = NearestOf(c.table, 255, 255, 255);
    for (int y = 0; y < kTarget; ++y)
      for (int x = 0; x < kTarget; ++x) {
        const BYTE under = before[std::size_t(y * kTarget + x)];
        BYTE want = under;
        const int ix = x - c.x, iy = y - c.y;
        if (ix >= 0 && ix < kSide && iy >= 0 && iy < kSide) {
          const Pixel& p = pixels[std::size_t(iy * kSide + ix)];
          const int r = GetRValue(p.color), g = GetGValue(p.color), b = GetBValue(p.color);
          if (!c.alpha) {
            want = BYTE((under & (p.mask ? white : black)) ^ NearestOf(c.table, r, g, b));
          } else if (p.alpha != 0) {
            const RGBQUAD d = under < c.table.size() ? c.table[under] : RGBQUAD{};
            // Adding 127 before dividing rounds to the nearest level: 1 over 0 gives (128 + 127) /
            // 255 = 1 at alpha 128, but (127 + 127) / 255 = 0 at alpha 127.
            const auto blend = [&](int s, int v) { return (s * p.alpha + v * (255 - p.alpha) + 127) / 255; };
            want = NearestOf(c.table, blend(r, d.rgbRed), blend(g, d.rgbGreen), blend(b, d.rgbBlue));
          }
        }
        ASSERT_EQ(section.Index(x, y), want) << "at " << x << "," << y;
      }
  }
}

// With the context's default colours: mask 0 clears, then image 1 sets every bit of the index.
TEST(DrawIconTest, MonochromeIcon) {
  const Bytes and_bits = {0x30, 0x00};  // 0 0 1 1
  const Bytes xor_bits = {0x50, 0x00};  // 0 1 0 1
  IconOwner icon(CreateIcon(HINSTANCE{}, 4, 1, 1, 1, and_bits, xor_bits));
  ASSERT_TRUE(icon.get());
  Target target(4, 1, 7);
  ASSERT_TRUE(target.Draw(icon.get()));
  // Mask and image bits pair up as 00, 01, 10 and 11 over a fill of 7: cleared to 0, set to 255,
  // left at 7, and inverted to 248.
  const BYTE want[4] = {0, 255, 7, 7 ^ 255};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(target.section.Index(x, 0), want[x]) << "pixel " << x;
}

TEST(ApplicationIconTest, IsSharedAndNeverFreed) {
  const std::size_t icons = LiveObjects(Kind::Icon);
  const HICON first = LoadIconA(HINSTANCE{}, IDI_APPLICATION);
  ASSERT_TRUE(first);
  EXPECT_EQ(LoadIconA(HINSTANCE{}, IDI_APPLICATION), first);
  // The shared icon is left out of the count, even when the first LoadIconA is what brings it into
  // being.
  EXPECT_EQ(LiveObjects(Kind::Icon), icons);

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(DestroyIcon(first));
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);

  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(first, info));
  // The icon is shared but its bitmaps are still copies that belong to the caller.
  Object<HBITMAP> mask(info.hbmMask), color(info.hbmColor);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(color.get(), bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 32);
  Target target(32, 32, 255);
  EXPECT_TRUE(target.Draw(first));
  EXPECT_EQ(LoadIconA(HINSTANCE{}, IDI_APPLICATION), first);
}

TEST(ApplicationIconTest, UnknownIdIsRefused) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(LoadIconA(HINSTANCE{}, 12345));
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

}  // namespace
}  // namespace gdi_test
