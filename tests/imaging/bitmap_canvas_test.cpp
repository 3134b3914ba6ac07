/*
 * Checks when a bitmap's canvas holds a device context and when it gives the context up, using the
 * canvas state, the selected objects and the count of live GDI objects. A drawing or a query binds
 * a context; a release of idle contexts, another canvas that needs the same bitmap, or destruction
 * ends the binding. The tests that compare object counts release idle contexts first, so that
 * contexts left from earlier work don't disturb the numbers.
 */
#include "imaging/bitmap_canvas.h"

#include <gtest/gtest.h>

#include "imaging/bitmap.h"
#include "platform/gdi/testing.h"
#include "tests/imaging/bitmap_fixtures.h"

namespace imaging_test {
namespace {

using imaging::TBitmap;
using imaging::TBitmapCanvas;

bool Bound(const imaging::TCanvas& canvas) { return (canvas.State() & imaging::kContextValid) != 0; }

TEST(BitmapCanvasTest, IdleContextsAreGivenUpAndBoundAgainWithTheSameObjects) {
  imaging::ReleaseIdleBitmapContexts();
  const std::size_t start = gdi::testing::LiveObjects();
  {
    TBitmap first;
    TBitmap second;
    ReadTemplate(first);
    ReadTemplate(second);
    TBitmapCanvas& a = first.DrawingCanvas();
    TBitmapCanvas& b = second.DrawingCanvas();
    EXPECT_EQ(&first.DrawingCanvas(), &a);
    a.Brush().SetColor(gdi::RGB(255, 0, 0));
    // Red is entry 246 + 3 = 249 of the template's table, so this fill sets all 32 x 32 = 1024
    // pixel bytes to 249.
    a.FillArea(a.ClipBounds());
    b.FillArea({0, 0, 1, 1});
    EXPECT_EQ(imaging::BitmapContextCount(), 2u);
    const std::size_t drawing = gdi::testing::LiveObjects();

    imaging::ReleaseIdleBitmapContexts();
    EXPECT_FALSE(Bound(a));
    EXPECT_FALSE(Bound(b));
    EXPECT_EQ(imaging::BitmapContextCount(), 0u);
    EXPECT_EQ(gdi::testing::LiveObjects(), drawing - 2);  // the two contexts; the brushes stay

    // Unbinding changed no pixel, and the next operation binds the same bitmap and palette.
    EXPECT_EQ(SectionBits(first), Bytes(1024, 249));
    // ClipBounds draws nothing, yet it needs a context and so binds one again.
    EXPECT_EQ(a.ClipBounds(), (gdi::RECT{0, 0, 32, 32}));
    EXPECT_EQ(gdi::GetCurrentObject(a.Handle(), gdi::OBJ_BITMAP), first.Image().handle);
    EXPECT_EQ(gdi::GetCurrentObject(a.Handle(), gdi::OBJ_PAL), first.Image().palette);
    a.FillArea({0, 0, 1, 1});
    b.FillArea({0, 0, 1, 1});
    EXPECT_EQ(gdi::testing::LiveObjects(), drawing);
    imaging::ReleaseIdleBitmapContexts();
    EXPECT_EQ(gdi::testing::LiveObjects(), drawing - 2);
  }
  EXPECT_EQ(gdi::testing::LiveObjects(), start);
}

TEST(BitmapCanvasTest, LockedCanvasKeepsItsContext) {
  TBitmap bitmap;
  ReadTemplate(bitmap);
  TBitmapCanvas& canvas = bitmap.DrawingCanvas();
  canvas.Lock();
  // Binds a context without drawing, so that the release below has one it could take.
  canvas.ClipBounds();
  imaging::ReleaseIdleBitmapContexts();
  EXPECT_TRUE(Bound(canvas));
  canvas.Unlock();
  imaging::ReleaseIdleBitmapContexts();
  EXPECT_FALSE(Bound(canvas));
}

TEST(BitmapCanvasTest, SharedHandleMovesToTheCanvasThatDrawsNext) {
  TBitmap first;
  ReadTemplate(first);
  TBitmap second;
  // Both bitmaps now hold the same handle. GDI lets a bitmap be selected into only one device
  // context at a time, so a has to let go before b can bind.
  second.CopyFrom(&first);
  TBitmapCanvas& a = first.DrawingCanvas();
  TBitmapCanvas& b = second.DrawingCanvas();
  a.ClipBounds();
  EXPECT_EQ(a.SelectedBitmap(), first.Image().handle);
  b.ClipBounds();
  EXPECT_FALSE(Bound(a));
  EXPECT_EQ(b.SelectedBitmap(), first.Image().handle);
  imaging::ReleaseCanvasesOf(first.Image().handle);
  EXPECT_FALSE(Bound(b));
}

TEST(BitmapCanvasTest, ExchangedImageIsDrawnOnNotTheOneGivenUp) {
  TBitmap keeper;
  ReadTemplate(keeper);
  TBitmap bitmap;
  bitmap.CopyFrom(&keeper);
  bitmap.DrawingCanvas().ClipBounds();  // bound to the section the keeper holds too
  {
    BmpFields fields;
    fields.width = fields.height = 2;
    fields.colors_used = 16;
    for (gdi::COLORREF c : kDeviceColors) fields.table.push_back(Quad(c));
    fields.pixels.assign(8, 0);
    TBitmap source;
    ReadBitmap(source, BmpBytes(fields));
    // The source ends with this block, so the bitmap must keep the new image alive by itself.
    bitmap.CopyFrom(&source);
  }
  // The new image starts with all bytes 0, so a fill that still went to the old section would
  // leave them 0. Rows of 2 pixels are padded to 4 bytes, hence 15, 15, 0, 0 for each.
  bitmap.DrawingCanvas().FillArea({0, 0, 2, 2});
  EXPECT_EQ(SectionBits(keeper), Bytes(1024, 255));
  EXPECT_EQ(SectionBits(bitmap), (Bytes{15, 15, 0, 0, 15, 15, 0, 0}));
}

TEST(BitmapCanvasTest, DestroyingABoundBitmapFreesEverything) {
  imaging::ReleaseIdleBitmapContexts();
  const std::size_t start = gdi::testing::LiveObjects();
  {
    TBitmap bitmap;
    ReadTemplate(bitmap);
    bitmap.DrawingCanvas().FillArea({0, 0, 4, 4});
    TBitmap copy;
    copy.CopyFrom(&bitmap);
    copy.DrawingCanvas().FillArea({0, 0, 4, 4});
  }
  // No release call comes before this count, so destroying the two bitmaps has to give up their
  // contexts.
  EXPECT_EQ(imaging::BitmapContextCount(), 0u);
  EXPECT_EQ(gdi::testing::LiveObjects(), start);
}

}  // namespace
}  // namespace imaging_test
