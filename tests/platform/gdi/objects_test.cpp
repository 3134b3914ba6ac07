// Handles, object lifetime, stock objects, the screen and bitmap descriptions.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/gdi/gdi_test_support.h"

namespace gdi_test {
namespace {

using gdi::testing::Kind;
using gdi::testing::LiveObjects;
using gdi::testing::ScopedScreen;
using gdi::testing::Screen;

// The codes a refused call may leave behind, by the kind of handle that was wrong. Contexts and
// icons accept more than one, so the tests hold callers to the family of the error and not to one
// exact value.
const std::vector<std::uint32_t> kObjectCodes = {ERROR_INVALID_HANDLE};
const std::vector<std::uint32_t> kDcCodes = {ERROR_INVALID_HANDLE, ERROR_DC_NOT_FOUND};
const std::vector<std::uint32_t> kIconCodes = {ERROR_INVALID_ICON_HANDLE, ERROR_INVALID_HANDLE};

// One pixel: a mask row of one 16-bit word and a single 4-byte colour. The caller must pass the
// result to DestroyIcon.
HICON SmallIcon() {
  const Bytes mask = {0x00, 0x00};
  const Bytes color = Bgra({kRed});
  return CreateIcon(HINSTANCE{}, 1, 1, 1, 32, mask, color);
}

// Handles that once were valid, and live ones of other kinds.
class BadHandleTest : public ::testing::Test {
 protected:
  // All five objects are created before any is deleted, so they are alive together and their
  // handles differ within each kind. The live members were made earlier, by their initialisers, so
  // none of them can have taken over a freed handle.
  void SetUp() override {
    HBITMAP b = CreateBitmap(2, 2, 1, 1);
    HBRUSH br = CreateSolidBrush(kRed);
    const PALETTEENTRY entries[1] = {Entry(kRed)};
    HPALETTE p = CreatePalette(LOGPALETTE{0x300, entries});
    HDC d = CreateCompatibleDC(HDC{});
    HICON i = SmallIcon();
    ASSERT_TRUE(b && br && p && d && i);
    ASSERT_TRUE(DeleteObject(b));
    ASSERT_TRUE(DeleteObject(br));
    ASSERT_TRUE(DeleteObject(p));
    ASSERT_TRUE(DeleteDC(d));
    ASSERT_TRUE(DestroyIcon(i));
    stale_bitmap_ = b;
    stale_brush_ = br;
    stale_palette_ = p;
    stale_dc_ = d;
    stale_icon_ = i;
    // The live members are made while the fixture is constructed, where ASSERT_TRUE cannot be
    // used, so their check waits until here.
    ASSERT_TRUE(bitmap_ && brush_ && palette_ && dc_.get());
  }

  HBITMAP stale_bitmap_;
  HBRUSH stale_brush_;
  HPALETTE stale_palette_;
  HDC stale_dc_;
  HICON stale_icon_;
  Object<HBITMAP> bitmap_{CreateBitmap(2, 2, 1, 1)};
  Object<HBRUSH> brush_{CreateSolidBrush(kBlue)};
  Object<HPALETTE> palette_{CreateHalftonePalette(HDC{})};
  MemoryDc dc_;
};

struct BadCall {
  std::string name;
  // Turns each function's own way of reporting failure into one answer, true meaning the call
  // claimed to work. Most return zero or an empty handle, but GetClipBox fails with ERROR_REGION
  // and SetBkColor with CLR_INVALID.
  std::function<bool()> succeeded;
  const std::vector<std::uint32_t>* codes;
};

TEST_F(BadHandleTest, CallsFailAndSetTheLastError) {
  const HDC dc = dc_.get();
  const HBITMAP live_bitmap = bitmap_.get();
  // Held as a general handle so that the cases below can pass a live brush or palette where
  // another kind is asked for.
  const HGDIOBJ brush_obj = brush_.get();
  const HGDIOBJ palette_obj = palette_.get();
  const RECT r{0, 0, 1, 1};
  BITMAP bm;
  DIBSECTION ds;
  WORD count = 0;
  Bytes buffer(64);
  BITMAPINFO info = MakeInfo(2, 2, 32);
  PALETTEENTRY entry[1];
  ICONINFO ii;

  // The lambdas capture by reference, so the buffers and records above must stay in scope until
  // the loop has run. Three sorts of bad handle are covered: empty, already deleted, and live but
  // of the wrong kind. A context or bitmap is disguised by wrapping its raw value in another
  // handle type.
  const std::vector<BadCall> calls = {
      {"GetObjectA zero", [&] { return GetObjectA(HGDIOBJ{}, bm) != 0; }, &kObjectCodes},
      {"GetObjectA stale bitmap", [&] { return GetObjectA(stale_bitmap_, ds) != 0; }, &kObjectCodes},
      {"GetObjectA brush as bitmap", [&] { return GetObjectA(brush_obj, bm) != 0; }, &kObjectCodes},
      {"GetObjectA bitmap as palette", [&] { return GetObjectA(handle_cast<HPALETTE>(live_bitmap), count) != 0; },
       &kObjectCodes},
      {"GetBitmapBits stale", [&] { return GetBitmapBits(stale_bitmap_, buffer) != 0; }, &kObjectCodes},
      {"GetBitmapBits brush as bitmap", [&] { return GetBitmapBits(handle_cast<HBITMAP>(brush_obj), buffer) != 0; },
       &kObjectCodes},
      {"GetDIBits stale bitmap", [&] { return GetDIBits(dc, stale_bitmap_, 0, 2, buffer, info, DIB_RGB_COLORS) != 0; },
       &kObjectCodes},
      {"SelectObject zero", [&] { return bool(SelectObject(dc, HGDIOBJ{})); }, &kObjectCodes},
      {"SelectObject stale bitmap", [&] { return bool(SelectObject(dc, stale_bitmap_)); }, &kObjectCodes},
      {"SelectObject stale brush", [&] { return bool(SelectObject(dc, stale_brush_)); }, &kObjectCodes},
      {"SelectPalette stale", [&] { return bool(SelectPalette(dc, stale_palette_, 0)); }, &kObjectCodes},
      {"SelectPalette brush as palette", [&] { return bool(SelectPalette(dc, handle_cast<HPALETTE>(brush_obj), 0)); },
       &kObjectCodes},
      {"GetPaletteEntries stale", [&] { return GetPaletteEntries(stale_palette_, 0, entry) != 0; }, &kObjectCodes},
      {"GetPaletteEntries bitmap as palette",
       [&] { return GetPaletteEntries(handle_cast<HPALETTE>(live_bitmap), 0, entry) != 0; }, &kObjectCodes},
      {"FillRect stale brush", [&] { return FillRect(dc, r, stale_brush_) != 0; }, &kObjectCodes},
      {"FillRect palette as brush", [&] { return FillRect(dc, r, handle_cast<HBRUSH>(palette_obj)) != 0; },
       &kObjectCodes},
      {"DeleteObject zero", [&] { return DeleteObject(HGDIOBJ{}) != 0; }, &kObjectCodes},
      {"DeleteObject twice", [&] { return DeleteObject(stale_bitmap_) != 0; }, &kObjectCodes},
      {"DeleteObject of a context", [&] { return DeleteObject(HGDIOBJ{dc.value}) != 0; }, &kObjectCodes},
      {"SelectObject stale dc", [&] { return bool(SelectObject(stale_dc_, live_bitmap)); }, &kDcCodes},
      {"FillRect stale dc", [&] { return FillRect(stale_dc_, r, brush_.get()) != 0; }, &kDcCodes},
      {"GetClipBox stale dc",
       [&] {
         RECT box;
         return GetClipBox(stale_dc_, box) != ERROR_REGION;
       },
       &kDcCodes},
      {"SetBkColor stale dc", [&] { return SetBkColor(stale_dc_, kRed) != CLR_INVALID; }, &kDcCodes},
      {"CreateCompatibleDC stale dc", [&] { return bool(CreateCompatibleDC(stale_dc_)); }, &kDcCodes},
      {"StretchBlt stale source", [&] { return StretchBlt(dc, 0, 0, 1, 1, stale_dc_, 0, 0, 1, 1, SRCCOPY) != 0; },
       &kDcCodes},
      {"StretchBlt stale destination", [&] { return StretchBlt(stale_dc_, 0, 0, 1, 1, dc, 0, 0, 1, 1, SRCCOPY) != 0; },
       &kDcCodes},
      {"DeleteDC twice", [&] { return DeleteDC(stale_dc_) != 0; }, &kDcCodes},
      {"DestroyIcon zero", [&] { return DestroyIcon(HICON{}) != 0; }, &kIconCodes},
      {"DestroyIcon twice", [&] { return DestroyIcon(stale_icon_) != 0; }, &kIconCodes},
      {"DestroyIcon of a bitmap", [&] { return DestroyIcon(HICON{live_bitmap.value}) != 0; }, &kIconCodes},
      {"GetIconInfo stale", [&] { return GetIconInfo(stale_icon_, ii) != 0; }, &kIconCodes},
      {"DrawIconEx stale", [&] { return DrawIconEx(dc, 0, 0, stale_icon_, 0, 0, 0, HBRUSH{}, DI_NORMAL) != 0; },
       &kIconCodes},
  };
  for (const BadCall& call : calls) {
    SCOPED_TRACE(call.name);
    // Cleared before each call, so that a code left by the previous case cannot pass for this
    // one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(call.succeeded());
    const std::uint32_t code = GetLastError();
    EXPECT_NE(std::find(call.codes->begin(), call.codes->end(), code), call.codes->end()) << "code " << code;
  }
  // The refused calls left the live objects alone.
  EXPECT_EQ(GetObjectA(live_bitmap, bm), kBitmapRecordSize);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, box), SIMPLEREGION);
}

TEST_F(BadHandleTest, StaleHandleDoesNotReachALaterObject) {
  // Created after the stale bitmap was deleted, so it is the first candidate to reuse its place.
  // The new handle must differ even so, or an old copy would read or delete an object it never
  // belonged to.
  Object<HBITMAP> later(CreateBitmap(3, 3, 1, 1));
  ASSERT_TRUE(later);
  EXPECT_NE(later.get(), stale_bitmap_);
  BITMAP bm;
  EXPECT_EQ(GetObjectA(stale_bitmap_, bm), 0);
  // If this reached the later bitmap, the query after it would fail.
  EXPECT_FALSE(DeleteObject(stale_bitmap_));
  EXPECT_EQ(GetObjectA(later.get(), bm), kBitmapRecordSize);
}

// Objects selected into a context cannot be deleted until they are selected out.
TEST(SelectedObjectTest, DeleteIsRefusedWhileSelected) {
  MemoryDc dc;
  Object<HBITMAP> bitmap(CreateBitmap(4, 4, 1, 1));
  Object<HBRUSH> brush(CreateSolidBrush(kRed));
  const PALETTEENTRY entries[2] = {Entry(kRed), Entry(kBlue)};
  Object<HPALETTE> palette(CreatePalette(LOGPALETTE{0x300, entries}));
  ASSERT_TRUE(dc.get() && bitmap && brush && palette);

  // The previous objects are kept because selecting them back in is how the new ones are let go.
  const HGDIOBJ old_bitmap = SelectObject(dc.get(), bitmap.get());
  const HGDIOBJ old_brush = SelectObject(dc.get(), brush.get());
  const HPALETTE old_palette = SelectPalette(dc.get(), palette.get(), 0);
  ASSERT_TRUE(old_bitmap && old_brush && old_palette);

  // The three handle types are converted to the general one so that one loop can try them all.
  // Each refusal must say ERROR_BUSY, which tells an object in use from a bad handle.
  for (HGDIOBJ h : {HGDIOBJ(bitmap.get()), HGDIOBJ(brush.get()), HGDIOBJ(palette.get())}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(DeleteObject(h));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
  }

  SelectObject(dc.get(), old_bitmap);
  SelectObject(dc.get(), old_brush);
  SelectPalette(dc.get(), old_palette, 0);
  // Passing on the released handle leaves the wrapper with nothing to delete, so the object is not
  // freed a second time at the end of the test.
  EXPECT_TRUE(DeleteObject(bitmap.release()));
  EXPECT_TRUE(DeleteObject(brush.release()));
  EXPECT_TRUE(DeleteObject(palette.release()));
}

TEST(SelectedObjectTest, DeletingTheContextFreesItsBitmap) {
  Object<HBITMAP> bitmap(CreateBitmap(4, 4, 1, 1));
  // A plain handle and not a MemoryDc, because the test deletes the context itself.
  HDC dc = CreateCompatibleDC(HDC{});
  ASSERT_TRUE(dc && bitmap);
  ASSERT_TRUE(SelectObject(dc, bitmap.get()));
  ASSERT_TRUE(DeleteDC(dc));
  // The bitmap was never selected out. Deleting the context ends its hold without destroying the
  // bitmap, so this delete succeeds where it would otherwise be refused as busy.
  EXPECT_TRUE(DeleteObject(bitmap.release()));
}

TEST(SelectedObjectTest, BitmapLivesInOneContextAtATime) {
  MemoryDc first, second;
  Object<HBITMAP> bitmap(CreateBitmap(4, 4, 1, 1));
  Selection selected(first.get(), bitmap.get());
  // A previous bitmap shows that the first selection took effect; without it the refusal below
  // would prove nothing.
  ASSERT_TRUE(selected.previous());
  EXPECT_FALSE(SelectObject(second.get(), bitmap.get()));
}

TEST(SelectedObjectTest, ScreenContextTakesNoBitmap) {
  ScreenDc screen;
  Object<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), 2, 2));
  ASSERT_TRUE(screen.get() && bitmap);
  EXPECT_FALSE(SelectObject(screen.get(), bitmap.get()));
  // The refused selection must not have marked the bitmap as in use, or this delete would fail.
  EXPECT_TRUE(DeleteObject(bitmap.release()));
}

TEST(StockObjectTest, NewContextHoldsTheStockObjects) {
  MemoryDc dc;
  ASSERT_TRUE(dc.get());
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  const HGDIOBJ stock_bitmap = GetCurrentObject(dc.get(), OBJ_BITMAP);
  // Asking for a bitmap of no size gives the stock one, a single monochrome pixel, and not an
  // error. It is the same handle a new context starts with.
  EXPECT_EQ(HGDIOBJ(CreateBitmap(0, 0, 1, 1)), stock_bitmap);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(stock_bitmap, bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
}

TEST(StockObjectTest, SurviveDeleteObject) {
  const std::size_t live = LiveObjects();
  for (int which : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, SYSTEM_FONT, DEFAULT_PALETTE}) {
    SCOPED_TRACE(which);
    const HGDIOBJ stock = GetStockObject(which);
    ASSERT_TRUE(stock);
    // Deleting a stock object reports success but does nothing, so code that frees whatever it
    // holds need not tell stock objects apart. The handle fetched afterwards must be the same.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(which), stock);
  }
  const HBITMAP stock_bitmap = CreateBitmap(0, 0, 1, 1);
  EXPECT_TRUE(DeleteObject(stock_bitmap));
  // Neither the deletes nor the zero-sized CreateBitmap may move the count.
  EXPECT_EQ(LiveObjects(), live);

  // Still usable after the deletes.
  DibSection surface(2, 2, 32);
  MemoryDc dc;
  ASSERT_TRUE(surface.ok());
  Selection selected(dc.get(), surface.get());
  // Painting with the white brush shows that it still works after the delete, which a matching
  // handle alone would not.
  EXPECT_TRUE(FillRect(dc.get(), RECT{0, 0, 2, 2}, handle_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_EQ(surface.Color(1, 1), kWhite);
  BITMAP bm;
  EXPECT_EQ(GetObjectA(CreateBitmap(0, 0, 1, 1), bm), kBitmapRecordSize);
}

TEST(LiveObjectsTest, CountsReturnAfterCreateDeletePairs) {
  struct Pair {
    const char* name;
    Kind kind;
    // One result covers both steps: if creation fails, the empty handle makes the delete fail as
    // well, and the pair reports false.
    std::function<bool()> create_and_free;
  };
  const PALETTEENTRY entries[1] = {Entry(kRed)};
  const std::vector<Pair> pairs = {
      {"bitmap", Kind::Bitmap, [] { return DeleteObject(CreateBitmap(8, 8, 1, 32)) != 0; }},
      {"dib section", Kind::Bitmap,
       [] {
         // CreateDIBSection returns the address of the pixels through this pointer. The section is
         // counted as a bitmap, like the plain one above.
         BYTE* bits = nullptr;
         return DeleteObject(CreateDIBSection(HDC{}, MakeInfo(4, 4, 24), DIB_RGB_COLORS, &bits)) != 0;
       }},
      {"palette", Kind::Palette,
       [&] {
         return DeleteObject(CreatePalette(LOGPALETTE{0x300, entries})) != 0;
       }},
      {"halftone palette", Kind::Palette, [] { return DeleteObject(CreateHalftonePalette(HDC{})) != 0; }},
      {"brush", Kind::Brush, [] { return DeleteObject(CreateSolidBrush(kRed)) != 0; }},
      {"memory dc", Kind::DC, [] { return DeleteDC(CreateCompatibleDC(HDC{})) != 0; }},
      {"screen dc", Kind::DC, [] { return ReleaseDC(HWND{}, GetDC(HWND{})) != 0; }},
      {"icon", Kind::Icon, [] { return DestroyIcon(SmallIcon()) != 0; }},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    const std::size_t total = LiveObjects();
    // The kind and the total are both compared, so anything of another kind that was made along
    // the way, such as bitmaps inside an icon, must be gone as well.
    const std::size_t of_kind = LiveObjects(pair.kind);
    EXPECT_TRUE(pair.create_and_free());
    EXPECT_EQ(LiveObjects(pair.kind), of_kind);
    EXPECT_EQ(LiveObjects(), total);
  }
}

TEST(LiveObjectsTest, CountsWhatIsAlive) {
  const std::size_t bitmaps = LiveObjects(Kind::Bitmap);
  const std::size_t brushes = LiveObjects(Kind::Brush);
  const std::size_t total = LiveObjects();
  // Named wrappers keep the three objects alive while they are counted. Bitmaps of both depths
  // fall under one kind, hence 2 bitmaps, 1 brush and 3 in all.
  Object<HBITMAP> a(CreateBitmap(2, 2, 1, 1));
  Object<HBITMAP> b(CreateBitmap(2, 2, 1, 32));
  Object<HBRUSH> c(CreateSolidBrush(kRed));
  EXPECT_EQ(LiveObjects(Kind::Bitmap), bitmaps + 2);
  EXPECT_EQ(LiveObjects(Kind::Brush), brushes + 1);
  EXPECT_EQ(LiveObjects(), total + 3);
}

TEST(ScreenTest, DefaultScreen) {
  ScreenDc screen;
  ASSERT_TRUE(screen.get());
  EXPECT_EQ(GetDeviceCaps(screen.get(), BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen.get(), PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(screen.get(), SIZEPALETTE), 0);
  // A 32-bit screen has no hardware palette: its palette size is 0 and the palette bit of the
  // raster capabilities is clear.
  EXPECT_EQ(GetDeviceCaps(screen.get(), RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), kBlack);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
}

TEST(ScreenTest, UnavailableScreenHasNoContext) {
  {
    // The replacement screen lasts only for the inner block; the context taken after it shows that
    // the usual screen has returned.
    ScopedScreen gone(Screen{.available = false});
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetDC(HWND{}));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  }
  ScreenDc back;
  EXPECT_TRUE(back.get());
}

TEST(ScreenTest, ReportedDepthDoesNotChangeBitmaps) {
  // Only the reported depth changes. Bitmaps compatible with this screen still have 32 bits, so
  // code that works out its buffers from BITSPIXEL instead of asking the bitmap would get them
  // wrong.
  ScopedScreen eight(Screen{.available = true, .bits_per_pixel = 8});
  ScreenDc screen;
  ASSERT_TRUE(screen.get());
  EXPECT_EQ(GetDeviceCaps(screen.get(), BITSPIXEL), 8);
  Object<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), 2, 2));
  BITMAP bm;
  ASSERT_EQ(GetObjectA(bitmap.get(), bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmBitsPixel, 32);
}

// A memory context starts with a monochrome bitmap, so bitmaps compatible with it are monochrome.
TEST(CompatibleBitmapTest, FollowsTheContextsBitmap) {
  ScreenDc screen;
  MemoryDc memory;
  Object<HBITMAP> colour(CreateCompatibleBitmap(screen.get(), 3, 2));
  Object<HBITMAP> mono(CreateCompatibleBitmap(memory.get(), 3, 2));
  BITMAP bm;
  ASSERT_EQ(GetObjectA(colour.get(), bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  ASSERT_EQ(GetObjectA(mono.get(), bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmBitsPixel, 1);

  // Once a colour bitmap is selected, the same context gives 32-bit bitmaps. The selection is
  // declared after `colour` and `memory`, so it is undone before either goes, and the bitmap is
  // free to be deleted by then.
  Selection selected(memory.get(), colour.get());
  Object<HBITMAP> from_colour(CreateCompatibleBitmap(memory.get(), 3, 2));
  ASSERT_EQ(GetObjectA(from_colour.get(), bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmBitsPixel, 32);
}

TEST(GetObjectTest, DeviceDependentBitmaps) {
  struct Case {
    int width, height;
    UINT bits;
    LONG width_bytes;
  };
  // Rows of these bitmaps are padded to 2 bytes, not 4: 9 one-bit pixels take 2 bytes and 17 take
  // 4, while 3 pixels of 32 bits take 12.
  for (const Case& c : {Case{1, 1, 1, 2}, Case{9, 2, 1, 2}, Case{17, 3, 1, 4}, Case{3, 2, 32, 12}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    Object<HBITMAP> bitmap(CreateBitmap(c.width, c.height, 1, c.bits));
    DIBSECTION ds;
    // A DIBSECTION is offered, yet the returned size is that of a BITMAP: a bitmap without its own
    // DIB fills only the first part. Callers can tell the two sorts apart by this size.
    ASSERT_EQ(GetObjectA(bitmap.get(), ds), kBitmapRecordSize);
    EXPECT_EQ(ds.dsBm.bmWidth, c.width);
    EXPECT_EQ(ds.dsBm.bmHeight, c.height);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.width_bytes);
    EXPECT_EQ(ds.dsBm.bmPlanes, 1);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);
  }
}

TEST(GetObjectTest, DibSectionCopiesTheHeader) {
  const RGBQUAD table[2] = {Quad(kBlack), Quad(kWhite)};
  BITMAPINFO info = MakeInfo(17, 5, 1, table);
  info.bmiHeader.biXPelsPerMeter = 3780;
  BYTE* bits = nullptr;
  Object<HBITMAP> section(CreateDIBSection(HDC{}, info, DIB_RGB_COLORS, &bits));
  ASSERT_TRUE(section && bits);
  DIBSECTION ds;
  ASSERT_EQ(GetObjectA(section.get(), ds), kDibSectionRecordSize);
  EXPECT_EQ(ds.dsBm.bmWidth, 17);
  EXPECT_EQ(ds.dsBm.bmHeight, 5);
  // A DIB row is padded to 4 bytes: 17 one-bit pixels need 3 and take 4.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 4);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 1);
  // The address in the record is the one CreateDIBSection returned, so pixels written through
  // either are the same memory.
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biSize, kInfoHeaderSize);
  EXPECT_EQ(ds.dsBmih.biWidth, 17);
  EXPECT_EQ(ds.dsBmih.biHeight, 5);
  EXPECT_EQ(ds.dsBmih.biBitCount, 1);
  EXPECT_EQ(ds.dsBmih.biCompression, BI_RGB);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 2u);
  EXPECT_EQ(ds.dsBmih.biXPelsPerMeter, 3780);

  // A BITMAP record takes only the bitmap part.
  BITMAP bm;
  EXPECT_EQ(GetObjectA(section.get(), bm), kBitmapRecordSize);
  EXPECT_EQ(bm.bmBits, bits);
}

TEST(GetObjectTest, DibSectionDescribesItsOwnStore) {
  // A longer header and a wrong image size in the request do not reach the description: a
  // writer that trusted them would write a header it does not follow, or read past the pixels.
  struct Case {
    DWORD header_size;
    DWORD image_size;
  };
  // One case claims a longer header, one an image size far too large and one a size too small.
  for (const Case& c : {Case{108, 0}, Case{40, 5000}, Case{40, 10}}) {
    BITMAPINFO info = MakeInfo(33, -3, 8);
    info.bmiHeader.biSize = c.header_size;
    info.bmiHeader.biSizeImage = c.image_size;
    BYTE* bits = nullptr;
    Object<HBITMAP> section(CreateDIBSection(HDC{}, info, DIB_RGB_COLORS, &bits));
    ASSERT_TRUE(section && bits);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectA(section.get(), ds), kDibSectionRecordSize);
    EXPECT_EQ(ds.dsBmih.biSize, kInfoHeaderSize) << c.header_size;
    // 33 pixels of 8 bits round up to rows of 36 bytes, and 3 rows make 108, whatever size was
    // asked for. The rows count as positive here even though the height below keeps its minus
    // sign, which marks them as top-down.
    EXPECT_EQ(ds.dsBmih.biSizeImage, 36u * 3) << c.image_size;
    EXPECT_EQ(ds.dsBmih.biHeight, -3);
  }
}

TEST(GetObjectTest, PaletteEntryCount) {
  const PALETTEENTRY entries[3] = {Entry(kRed), Entry(kGreen), Entry(kBlue)};
  Object<HPALETTE> palette(CreatePalette(LOGPALETTE{0x300, entries}));
  WORD count = 0;
  // For a palette the return value is the size of the answer, a 2-byte WORD; the number of entries
  // goes into `count`.
  EXPECT_EQ(GetObjectA(palette.get(), count), 2);
  EXPECT_EQ(count, 3);
}

TEST(ErrorTextTest, EveryDeviceCodeHasAText) {
  for (std::uint32_t code :
       {ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_PARAMETER, ERROR_BUSY, ERROR_INVALID_ICON_HANDLE,
        ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_INVALID_PIXEL_FORMAT, ERROR_DC_NOT_FOUND}) {
    EXPECT_FALSE(ErrorMessageText(code).empty()) << code;
  }
  // Success and unknown codes give an empty text, so a caller that prints the message has to
  // handle that case.
  EXPECT_TRUE(ErrorMessageText(ERROR_SUCCESS).empty());
  EXPECT_TRUE(ErrorMessageText(123456).empty());
}

}  // namespace
}  // namespace gdi_test
