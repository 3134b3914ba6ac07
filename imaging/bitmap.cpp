/*
 * Keeps a bitmap's pixels, palette and header record in a reference-counted image that several
 * bitmaps may share. Copying shares the image; a change announced by the canvas first passes
 * through PrepareChange, which gives this bitmap an image of its own. The image can hold two
 * handles, one for drawing and one for a DIB section, and these may be the same bitmap; either
 * handle and the palette are made on demand. Whatever swaps or drops the image must unbind the
 * canvas first, since its context still has the old bitmap selected.
 */
#include "imaging/bitmap.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "imaging/bitmap_canvas.h"
#include "imaging/bitmap_copy.h"
#include "platform/byte_order.h"
#include "imaging/exception.h"
#include "imaging/palette_table.h"
#include "platform/gdi/gdi.h"

namespace imaging {

TBitmap::TBitmap() {
  auto fresh = std::make_unique<TBitmapImage>();
  fresh->AddReference();
  image = fresh.release();
}

TBitmap::~TBitmap() {
  // The context lets go before the reference is dropped, as that may be the last one and free a
  // bitmap still selected.
  UnbindCanvas();
  TSharedImage::DropReference(image);
  canvas.reset();
}

void TBitmap::CopyFrom(const TPersistent* source) {
  if (source == nullptr) {
    ReplaceImage({}, {}, gdi::DIBSECTION{}, false);
  } else if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    // The context would go on drawing into the image given up.
    UnbindCanvas();
    {
      const std::lock_guard guard(BitmapImageLock());
      // The new reference is taken before the old one is dropped, so copying a bitmap from itself,
      // or from one sharing its image, never brings the count to zero in between.
      bitmap->image->AddReference();
      TSharedImage::DropReference(image);
      image = bitmap->image;
    }
    AssignTransparent(bitmap->Transparent());
    transparent_color = bitmap->transparent_color;
    transparent_mode = bitmap->transparent_mode;
  } else {
    TGraphic::CopyFrom(source);
    return;
  }
  SetPaletteModified(static_cast<bool>(Palette()));
  NotifyChanged(*this);
}

std::unique_ptr<TGraphic> TBitmap::Create() const { return std::make_unique<TBitmap>(); }

void TBitmap::NotifyChanged(TPersistent& sender) {
  mask_bits_valid = false;
  TGraphic::NotifyChanged(sender);
}

void TBitmap::DrawOn(TCanvas& target, const gdi::RECT& rect) {
  if (IsEmpty()) return;
  const gdi::HDC to = target.Handle();
  const gdi::HDC from = DrawingCanvas().Handle();
  // COLORONCOLOR drops surplus rows and columns instead of merging their colours. The target's
  // previous mode is put back below; a result of 0 means the call failed and there is nothing to
  // restore.
  const int mode = gdi::SetStretchBltMode(to, gdi::COLORONCOLOR);
  gdi::StretchBlt(to, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, from, 0, 0,
                  Width(), Height(), target.CopyMode());
  if (mode != 0) gdi::SetStretchBltMode(to, mode);
}

bool TBitmap::IsEmpty() const { return !image->handle && !image->dib_handle; }

// A top-down bitmap may record a negative height, so -20 is reported as 20.
int TBitmap::Height() const { return std::abs(image->dib.dsBm.bmHeight); }

gdi::HPALETTE TBitmap::Palette() {
  EnsurePalette();
  return image->palette;
}

int TBitmap::Width() const { return image->dib.dsBm.bmWidth; }

void TBitmap::ReadData(TStream& stream) {
  // This form starts with a four-byte little-endian length, so 36 00 00 00 announces 54 bytes.
  // ReadFromStream has no such prefix and takes what remains of the stream.
  std::array<std::uint8_t, 4> length{};
  stream.ReadBuffer(length);
  ReadBitmapFile(stream, platform::LoadLE32(length, 0));
}

void TBitmap::SetHeight(int value) { SetSize(Width(), value); }

void TBitmap::SetWidth(int value) { SetSize(value, Height()); }

void TBitmap::WriteData(TStream& stream) { WriteBitmapFile(stream, true); }

void TBitmap::ReadFromStream(TStream& stream) { ReadBitmapFile(stream, stream.Size() - stream.Position()); }

void TBitmap::WriteToStream(TStream& stream) { WriteBitmapFile(stream, false); }

void TBitmap::ReadClipboardData(std::uint16_t, std::uintptr_t, gdi::HPALETTE) {
  throw EInvalidGraphicOperation(text::kBitmapClipboard);
}

void TBitmap::WriteClipboardData(std::uint16_t&, std::uintptr_t&, gdi::HPALETTE&) {
  throw EInvalidGraphicOperation(text::kBitmapClipboard);
}

// Takes ownership of both handles. The caller's dib may be the record inside the image being
// replaced, as in MakeImagePrivate, so it is copied before that image's reference is dropped. No
// change is announced here; that is left to the caller.
void TBitmap::ReplaceImage(OwnedBitmap handle, OwnedPalette palette, const gdi::DIBSECTION& dib,
                           bool core_header, std::unique_ptr<TMemoryStream> kept_stream) {
  auto fresh = std::make_unique<TBitmapImage>();
  fresh->dib = dib;
  fresh->core_header = core_header;
  fresh->kept_stream = std::move(kept_stream);
  fresh->handle = handle.release();
  fresh->palette = palette.release();
  // Non-null bits mark a DIB section, so the one handle then serves both roles.
  if (dib.dsBm.bmBits != nullptr) fresh->dib_handle = fresh->handle;
  // The context would go on drawing into the image given up.
  UnbindCanvas();
  {
    const std::lock_guard guard(BitmapImageLock());
    TSharedImage::DropReference(image);
    image = fresh.release();
    image->AddReference();
  }
  mask_valid = false;
}

void TBitmap::EnsureHandle() {
  if (!image->handle) image->handle = image->dib_handle;
}

void TBitmap::EnsureDib() {
  if (!image->handle || image->dib_handle) return;
  EnsurePalette();
  gdi::DIBSECTION& dib = image->dib;
  // A zero header size means the record was never filled, so it is built from the bitmap itself; 1
  // plane of 32 bits gives a bit count of 32.
  if (dib.dsBmih.biSize == 0) {
    gdi::BITMAP described{};
    gdi::GetObjectA(image->handle, described);
    dib.dsBm = described;
    dib.dsBmih.biSize = gdi::kInfoHeaderSize;
    dib.dsBmih.biWidth = described.bmWidth;
    dib.dsBmih.biHeight = described.bmHeight;
    dib.dsBmih.biPlanes = 1;
    dib.dsBmih.biBitCount = static_cast<gdi::WORD>(described.bmPlanes * described.bmBitsPixel);
  }
  ImageCopy copy = DuplicateImage(*image, Width(), Height(), image->palette);
  // The drawing handle stays the device-dependent bitmap; the record now describes the section.
  copy.dib.dsBmih.biXPelsPerMeter = dib.dsBmih.biXPelsPerMeter;
  copy.dib.dsBmih.biYPelsPerMeter = dib.dsBmih.biYPelsPerMeter;
  dib = copy.dib;
  image->dib_handle = copy.handle.release();
}

void TBitmap::EnsurePalette() {
  if (ignore_palette || image->palette || !image->dib_handle) return;
  // GDI lets a bitmap be selected into one context at a time, so canvases holding the section
  // release it before its colour table is read.
  if (image->dib_handle == image->handle) ReleaseCanvasesOf(image->dib_handle);
  OwnedPalette palette = PaletteFromColorTable(image->dib_handle);
  if (!palette) {
    const ScreenDC screen;
    if (!screen) RaiseLastGraphicsError();
    const int screen_depth =
        gdi::GetDeviceCaps(screen.get(), gdi::PLANES) * gdi::GetDeviceCaps(screen.get(), gdi::BITSPIXEL);
    const int depth = image->dib.dsBm.bmPlanes * image->dib.dsBm.bmBitsPixel;
    // Once set, the flag stays set. A 24-bit image on a 16-bit screen gets the halftone palette,
    // while on a 32-bit screen it gets none.
    image->halftone = image->halftone || screen_depth < depth;
    if (image->halftone) palette.reset(gdi::CreateHalftonePalette(screen.get()));
  }
  // Remembers that there is no palette to find, so later calls return at once.
  if (!palette) ignore_palette = true;
  image->palette = palette.release();
}

void TBitmap::PrepareChange() {
  // Must come first: the fields cleared below would otherwise change in an image other bitmaps
  // still share.
  MakeImagePrivate();
  image->dib.dsBmih.biClrUsed = 0;
  image->dib.dsBmih.biClrImportant = 0;
  image->kept_stream.reset();
}

void TBitmap::MakeImagePrivate() {
  // A count of 1 is this bitmap's own reference, so 2 or more means the image is shared and has to
  // be duplicated before drawing.
  if (image->RefCount() >= 2) {
    if (IsEmpty()) {
      ReplaceImage({}, {}, image->dib, false);
      return;
    }
    EnsureHandle();
    ImageCopy copy = DuplicateImage(*image, Width(), Height(), image->palette);
    copy.dib.dsBmih.biClrUsed = image->dib.dsBmih.biClrUsed;
    copy.dib.dsBmih.biClrImportant = image->dib.dsBmih.biClrImportant;
    OwnedPalette palette = image->halftone ? OwnedPalette{} : CopyPalette(image->palette);
    ReplaceImage(std::move(copy.handle), std::move(palette), copy.dib, image->core_header);
  } else if (image->dib_handle && image->handle != image->dib_handle) {
    // The drawing changes the device-dependent bitmap, which leaves the section out of date.
    if (!gdi::DeleteObject(image->dib_handle)) RaiseLastGraphicsError();
    // With the section gone, EnsureDib makes a new one from the drawn bitmap when next called.
    image->dib_handle = {};
    image->dib.dsBm.bmBits = nullptr;
  }
}

TBitmapCanvas& TBitmap::DrawingCanvas() {
  if (!canvas) {
    EnsureHandle();
    auto fresh = std::make_unique<TBitmapCanvas>(static_cast<CanvasBitmap&>(*this));
    // The canvas is created once and UnbindCanvas merely detaches its context, so references
    // returned from here outlast a change of image.
    fresh->SetOnChange([this](TPersistent&) { NotifyChanged(*this); });
    fresh->SetOnChanging([this](TPersistent&) { PrepareChange(); });
    canvas = std::move(fresh);
  }
  return *canvas;
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == Width() && height == Height()) return;
  // With either side zero there are no pixels to keep, so just the dimensions are recorded.
  // Widening a 0 x 0 bitmap to 40 stores 40 x 0, and setting its height to 20 then takes this
  // branch.
  if (width > 0 && height > 0) {
    EnsureHandle();
    ImageCopy copy = DuplicateImage(*image, width, height, image->palette);
    OwnedPalette palette = image->halftone ? OwnedPalette{} : CopyPalette(image->palette);
    ReplaceImage(std::move(copy.handle), std::move(palette), copy.dib, false);
  } else {
    gdi::DIBSECTION dib = image->dib;
    dib.dsBm = gdi::BITMAP{};
    dib.dsBm.bmWidth = width;
    dib.dsBm.bmHeight = height;
    dib.dsBmih.biWidth = width;
    // Keeps the row order: a negative header height stays negative for the new size.
    dib.dsBmih.biHeight = dib.dsBmih.biHeight < 0 ? -height : height;
    dib.dsBmih.biSizeImage = 0;
    ReplaceImage({}, {}, dib, false);
  }
  NotifyChanged(*this);
}

gdi::HBITMAP TBitmap::EnsureDrawingHandle() {
  EnsureHandle();
  return image->handle;
}

CanvasBitmap::Selected TBitmap::EnsureDrawingPalette() {
  EnsurePalette();
  return {image->handle, image->palette};
}

void TBitmap::UnbindCanvas() {
  if (canvas) canvas->UnbindContext();
}

}  // namespace imaging
