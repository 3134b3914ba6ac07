/*
 * Paints TImage controls onto a small surface and checks where the picture lands and when a
 * repaint is asked for. The graphic's size, the control's bounds and the stretch and center flags
 * together decide DestRect. Changes travel the other way: an edit of the graphic or a new graphic
 * in the picture ends in the control's invalidate handler.
 */
#include "imaging/image.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/bitmap.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "tests/imaging/bitmap_fixtures.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using imaging::TImage;

TEST(ImageTest, PaintsAnIconAtItsOwnSizeInTheTopLeftCorner) {
  TImage image;
  image.SetBounds(5, 6, 40, 30);
  imaging::TIcon icon;
  Read(icon, IcoBytes({SolidEntry(16, 9)}));
  image.Picture().AssignGraphic(&icon);
  // The green start colour shows which pixels Paint left alone.
  Surface surface(40, 30, gdi::RGB(0, 255, 0));
  image.Paint(surface.canvas);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      EXPECT_EQ(surface.Pixel(x, y), x < 16 && y < 16 ? gdi::RGB(255, 0, 0) : gdi::RGB(0, 255, 0))
          << x << "," << y;
    }
  }
}

TEST(ImageTest, DestinationFollowsStretchAndCenter) {
  struct Case {
    bool stretch;
    bool center;
    gdi::RECT rect;
  };
  // Rectangles are relative to the control, so the 5, 6 origin does not appear. Centering gives
  // left (40 - 16) / 2 = 12 and top (30 - 16) / 2 = 7; stretch wins when both flags are set.
  for (const Case& c : {Case{false, false, {0, 0, 16, 16}}, Case{true, false, {0, 0, 40, 30}},
                        Case{false, true, {12, 7, 28, 23}}, Case{true, true, {0, 0, 40, 30}}}) {
    TImage image;
    image.SetBounds(5, 6, 40, 30);
    imaging::TIcon icon;
    Read(icon, IcoBytes({SolidEntry(16, 9)}));
    icon.IconHandle();  // decoded: the icon reports its own size
    image.Picture().AssignGraphic(&icon);
    image.SetStretch(c.stretch);
    image.SetCenter(c.center);
    EXPECT_EQ(image.DestRect(), c.rect) << c.stretch << c.center;
  }
}

TEST(ImageTest, StretchedBitmapFillsTheControl) {
  TImage image;
  image.SetBounds(0, 0, 4, 2);
  image.SetStretch(true);
  image.EditCanvas();  // a white bitmap of the control's size
  auto* bitmap = dynamic_cast<imaging::TBitmap*>(image.Picture().Graphic());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 4);
  EXPECT_EQ(bitmap->Height(), 2);
  // Shrunk to one pixel, the bitmap can only cover all 8 pixels if Paint scales it.
  bitmap->SetWidth(1);
  bitmap->SetHeight(1);
  Surface surface(4, 2, gdi::RGB(0, 0, 0));
  image.Paint(surface.canvas);
  EXPECT_EQ(surface.Pixels(), std::vector<gdi::COLORREF>(8, gdi::RGB(255, 255, 255)));
}

TEST(ImageTest, PictureChangesAskForARepaint) {
  TImage image;
  int invalidations = 0;
  image.SetOnInvalidate([&] { ++invalidations; });
  image.SetBounds(0, 0, 8, 8);  // the control's bounds are the window's business
  EXPECT_EQ(invalidations, 0);
  imaging::TCanvas& canvas = image.EditCanvas();  // a new bitmap in the picture
  EXPECT_EQ(invalidations, 1);
  // Drawing through the canvas must count by itself, since no call on the control follows it.
  canvas.FillArea({0, 0, 2, 2});
  EXPECT_EQ(invalidations, 2);
  image.SetStretch(true);
  EXPECT_EQ(invalidations, 3);
  image.Picture().AssignGraphic(nullptr);
  EXPECT_EQ(invalidations, 4);
  Surface surface(2, 2, gdi::RGB(0, 0, 0));
  image.Paint(surface.canvas);  // nothing to paint
  EXPECT_EQ(surface.Pixel(0, 0), gdi::RGB(0, 0, 0));
}

}  // namespace
}  // namespace imaging_test
