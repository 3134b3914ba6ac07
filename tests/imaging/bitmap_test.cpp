/*
 * Follows a bitmap's image through copying, resizing, drawing and writing. A typical case reads a
 * file assembled in memory, acts on the bitmap, then compares raw section bytes, colour table or
 * written file. Copies share one reference-counted image until a change forces a private one, and
 * a device-dependent image gains a section when it is written. Expected bytes follow the DIB
 * layout: rows padded to four bytes, palette indices at 8 bits, and blue, green, red, zero at 32
 * bits.
 */
#include "imaging/bitmap.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "imaging/bitmap_canvas.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "platform/gdi/errors.h"
#include "platform/gdi/testing.h"
#include "tests/imaging/bitmap_fixtures.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using imaging::TBitmap;

// A bitmap holding only a screen-compatible bitmap of 2 x 2 pixels, as no file read makes it.
void HoldDeviceBitmap(TBitmap& bitmap, std::vector<gdi::COLORREF> colors) {
  // A COLORREF keeps red in its lowest byte while a 32-bit pixel starts with blue, so the channels
  // are reordered: RGB(1, 2, 3) becomes 3, 2, 1, 0. Rows go in top first.
  const Bytes bits = [&] {
    Bytes out;
    for (gdi::COLORREF c : colors)
      out.insert(out.end(), {gdi::GetBValue(c), gdi::GetGValue(c), gdi::GetRValue(c), 0});
    return out;
  }();
  imaging::OwnedBitmap ddb(gdi::CreateBitmap(2, 2, 1, 32, bits));
  gdi::DIBSECTION dib{};
  // Just the BITMAP part is filled in; the info header of the DIBSECTION stays zero, since no
  // section stands behind this handle.
  gdi::GetObjectA(ddb.get(), dib.dsBm);
  bitmap.ReplaceImage(std::move(ddb), {}, dib, false);
}

TEST(BitmapTest, CopiesShareTheImageUntilOneIsDrawnOn) {
  TBitmap original;
  ReadTemplate(original);
  TBitmap copy;
  int changes = 0;
  copy.SetOnChange([&](imaging::TPersistent&) { ++changes; });
  copy.CopyFrom(&original);
  // Addresses are compared, not contents: sharing means both bitmaps refer to the very same image
  // object, which therefore counts two references.
  EXPECT_EQ(&copy.Image(), &original.Image());
  EXPECT_EQ(original.Image().RefCount(), 2);
  EXPECT_TRUE(copy.PaletteModified());
  EXPECT_EQ(changes, 1);

  // Setting the colour and filling add one change notification between them, taking the count from
  // 1 to 2. The fill must first give the copy an image of its own, or the original would turn red
  // too.
  copy.DrawingCanvas().Brush().SetColor(gdi::RGB(255, 0, 0));
  copy.DrawingCanvas().FillArea({0, 0, 32, 32});
  EXPECT_NE(&copy.Image(), &original.Image());
  EXPECT_EQ(original.Image().RefCount(), 1);
  EXPECT_EQ(SectionBits(original), Bytes(1024, 255));
  // The bytes are indices into the table. The template is filled with 255, and red is found at
  // 249; 32 x 32 pixels at one byte give 1024.
  EXPECT_EQ(SectionBits(copy), Bytes(1024, 249));
  // The private copy keeps size, depth, table and its own palette of the same colours.
  EXPECT_EQ(copy.Width(), 32);
  EXPECT_EQ(copy.Image().dib.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(SectionTable(copy.Image().handle), SectionTable(original.Image().handle));
  // Two handles are needed because each image releases its own palette; a shared handle would die
  // with whichever image went first.
  EXPECT_NE(copy.Image().palette, original.Image().palette);
  EXPECT_EQ(PaletteEntries(copy.Image().palette), PaletteEntries(original.Image().palette));
  EXPECT_EQ(changes, 2);
}

TEST(BitmapTest, CopyFromNoneEmptiesAndAnotherClassIsRefused) {
  TBitmap bitmap;
  ReadTemplate(bitmap);
  bitmap.CopyFrom(nullptr);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.Width(), 0);

  ReadTemplate(bitmap);
  // Keeping the address shows that a refused copy leaves the same image in place, rather than
  // clearing it or building an equal one.
  const imaging::TBitmapImage* before = &bitmap.Image();
  imaging::TIcon icon;
  try {
    bitmap.CopyFrom(&icon);
    FAIL() << "no error";
  } catch (const imaging::EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TIcon to a TBitmap");
  }
  EXPECT_EQ(&bitmap.Image(), before);
}

TEST(BitmapTest, ResizingKeepsWhatBothSizesCoverAndWhitensTheRest) {
  BmpFields fields;
  fields.width = 2;
  fields.height = -2;  // top row first
  fields.colors_used = 16;
  for (gdi::COLORREF c : kDeviceColors) fields.table.push_back(Quad(c));
  // Two pixels and two padding bytes per row. At width 3 a row is still four bytes, but its third
  // byte becomes a pixel and must turn from padding 0 into 15, the index of white.
  fields.pixels = {9, 10, 0, 0, 11, 12, 0, 0};
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  bitmap.SetWidth(3);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  // The sign of the height survives the resize, so the rows stay top first and the expected bytes
  // keep their order.
  EXPECT_EQ(bitmap.Image().dib.dsBmih.biHeight, -2);
  EXPECT_EQ(bitmap.Image().dib.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(SectionTable(bitmap.Image().handle), fields.table);
  EXPECT_EQ(SectionBits(bitmap), (Bytes{9, 10, 15, 0, 11, 12, 15, 0}));

  // A zero height drops the image, yet the width is remembered for a later resize.
  bitmap.SetHeight(0);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 0);
}

TEST(BitmapTest, NewBitmapGivenASizeIsWhite) {
  TBitmap bitmap;
  // A width alone makes no image, because the height is still 0; the second dimension brings it
  // into being.
  bitmap.SetWidth(3);
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetHeight(1);
  ASSERT_FALSE(bitmap.IsEmpty());
  // One handle plays both parts here: the new image is a DIB section from the start, so writing
  // needs no second bitmap.
  EXPECT_EQ(bitmap.Image().handle, bitmap.Image().dib_handle);
  EXPECT_EQ(bitmap.Image().dib.dsBm.bmBitsPixel, 32);  // the screen's depth
  EXPECT_EQ(SectionBits(bitmap), (Bytes{255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0}));
  EXPECT_EQ(WrittenBitmap(bitmap).size(), 14u + 40 + 12);
}

TEST(BitmapTest, DeviceDependentImageIsWrittenThroughADibSection) {
  TBitmap bitmap;
  HoldDeviceBitmap(bitmap,
                   {gdi::RGB(255, 0, 0), gdi::RGB(0, 255, 0), gdi::RGB(0, 0, 255), gdi::RGB(1, 2, 3)});
  EXPECT_FALSE(bitmap.Image().dib_handle);
  // Writing has a lasting side effect: it makes a section beside the device-dependent bitmap and
  // keeps it in the image.
  const Bytes written = WrittenBitmap(bitmap);
  EXPECT_TRUE(bitmap.Image().dib_handle);
  EXPECT_NE(bitmap.Image().dib_handle, bitmap.Image().handle);
  EXPECT_EQ(platform::LoadLE16(written, 28), 32);
  // Bottom row first: the second row, then the first.
  EXPECT_EQ(Bytes(written.begin() + 54, written.end()),
            (Bytes{255, 0, 0, 0, 3, 2, 1, 0, 0, 0, 255, 0, 0, 255, 0, 0}));

  // Drawing changes the device-dependent bitmap, so the section is dropped.
  bitmap.PrepareChange();
  EXPECT_FALSE(bitmap.Image().dib_handle);
  EXPECT_EQ(WrittenBitmap(bitmap), written);
}

TEST(BitmapTest, SectionThatCannotBeDeletedIsOutOfResources) {
  TBitmap bitmap;
  HoldDeviceBitmap(bitmap, {0, 0, 0, 0});
  // Called for its side effect, the section that PrepareChange will then try to delete.
  WrittenBitmap(bitmap);
  // GDI refuses to delete a bitmap that is selected into a device context, so holding the section
  // here makes the deletion fail.
  const imaging::MemoryDC foreign(gdi::CreateCompatibleDC(gdi::HDC{}));
  std::optional<imaging::SelectedObject> held;
  held.emplace(foreign.get(), bitmap.Image().dib_handle);
  try {
    bitmap.PrepareChange();
    FAIL() << "no error";
  } catch (const imaging::EOutOfResources& e) {
    EXPECT_EQ(e.Message(), gdi::ErrorMessageText(gdi::ERROR_BUSY));
  }
  // The handle is kept after the failure, so the section can still be deleted later instead of
  // leaking.
  EXPECT_TRUE(bitmap.Image().dib_handle);
  held.reset();
}

TEST(BitmapTest, DeepImageGetsTheHalftonePaletteOnlyForAShallowerScreen) {
  BmpFields fields;
  fields.width = fields.height = 1;
  fields.bit_count = 24;
  fields.pixels = {1, 2, 3, 0};
  {
    TBitmap bitmap;
    ReadBitmap(bitmap, BmpBytes(fields));
    EXPECT_FALSE(bitmap.Palette());
    EXPECT_TRUE(bitmap.IgnorePalette());
    EXPECT_FALSE(bitmap.PaletteModified());
  }
  // In force to the end of the test and set before the read, so reading and writing both see an
  // 8-bit screen. The block above ran with the default 32 bits.
  const gdi::testing::ScopedScreen shallow(gdi::testing::Screen{.bits_per_pixel = 8});
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  ASSERT_TRUE(bitmap.Palette());
  EXPECT_TRUE(bitmap.Image().halftone);
  EXPECT_EQ(PaletteEntries(bitmap.Palette()).size(), 256u);
  // The halftone palette is not the image's table, so it is not written.
  EXPECT_EQ(WrittenBitmap(bitmap).size(), 14u + 40 + 4);
}

TEST(BitmapTest, DrawsOntoAnotherCanvasStretched) {
  BmpFields fields;
  fields.width = 2;
  fields.height = 1;
  fields.colors_used = 16;
  for (gdi::COLORREF c : kDeviceColors) fields.table.push_back(Quad(c));
  fields.pixels = {9, 12, 0, 0};  // red, blue
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  Surface surface(4, 2, gdi::RGB(0, 0, 0));
  // Doubling both dimensions turns each source pixel into a 2 x 2 block, so both rows read red,
  // red, blue, blue.
  surface.canvas.StretchGraphic({0, 0, 4, 2}, &bitmap);
  const gdi::COLORREF red = gdi::RGB(255, 0, 0), blue = gdi::RGB(0, 0, 255);
  EXPECT_EQ(surface.Pixels(), (std::vector<gdi::COLORREF>{red, red, blue, blue, red, red, blue, blue}));
}

TEST(BitmapTest, ClipboardIsRefused) {
  TBitmap bitmap;
  std::uint16_t format = 0;
  std::uintptr_t data = 0;
  gdi::HPALETTE palette;
  EXPECT_THROW(bitmap.ReadClipboardData(2, 0, {}), imaging::EInvalidGraphicOperation);
  EXPECT_THROW(bitmap.WriteClipboardData(format, data, palette), imaging::EInvalidGraphicOperation);
}

}  // namespace
}  // namespace imaging_test
