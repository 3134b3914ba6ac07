// The bitmap graphic: a DIB section with its colour table and palette in a shared TBitmapImage,
// read from and written as BMP files.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/bitmap_canvas.h"
#include "imaging/bitmap_image.h"
#include "imaging/colors.h"
#include "imaging/gdi_handles.h"
#include "imaging/graphic.h"
#include "imaging/stream.h"

namespace imaging {

enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic, private CanvasBitmap {
 public:
  // Holds a new empty image.
  TBitmap();
  ~TBitmap() override;

  std::string_view ClassName() const override { return "TBitmap"; }
  // Shares the image of a bitmap source; none empties the bitmap.
  void CopyFrom(const TPersistent* source) override;
  std::unique_ptr<TGraphic> Create() const override;
  void NotifyChanged(TPersistent& sender) override;
  // Stretches the bitmap onto the rectangle of another canvas.
  void DrawOn(TCanvas& canvas, const gdi::RECT& rect) override;
  bool IsEmpty() const override;
  int Height() const override;
  gdi::HPALETTE Palette() override;
  int Width() const override;
  // Form data: a 4-byte little-endian length, then a BMP file of that length.
  void ReadData(TStream& stream) override;
  void SetHeight(int value) override;
  void SetWidth(int value) override;
  void WriteData(TStream& stream) override;
  // A BMP file taking the rest of the stream.
  void ReadFromStream(TStream& stream) override;
  void WriteToStream(TStream& stream) override;
  void ReadClipboardData(std::uint16_t format, std::uintptr_t data, gdi::HPALETTE palette) override;
  void WriteClipboardData(std::uint16_t& format, std::uintptr_t& data, gdi::HPALETTE& palette) override;

  // Reads a BMP file of `size` bytes from the stream's position; a size of 0 empties the
  // bitmap. A failure leaves the bitmap with the image it held.
  void ReadBitmapFile(TStream& stream, std::int64_t size);
  // The part of a BMP file after its 14-byte file header; `size` bytes are left for it.
  void ReadDibBody(TStream& stream, std::int64_t size);
  // With length, the byte count goes first (the form-data layout). An empty bitmap writes
  // nothing (or only a zero length).
  void WriteBitmapFile(TStream& stream, bool with_length);
  // Holds a fresh image with these contents; bitmaps that shared the old one keep it.
  void ReplaceImage(OwnedBitmap handle, OwnedPalette palette, const gdi::DIBSECTION& dib, bool core_header,
                    std::unique_ptr<TMemoryStream> kept_stream = nullptr);
  // The drawing handle is the DIB section when there is no other.
  void EnsureHandle();
  // Gives an image that has only a device-dependent bitmap a DIB section.
  void EnsureDib();
  // Makes the palette from the colour table (or the halftone palette for a screen with fewer
  // colours) when it is missing; once that proves impossible, never tries again.
  void EnsurePalette();
  // Called before every drawing operation: makes the image private and clears the colour
  // counts and the kept bytes, which the drawing makes out of date.
  void PrepareChange();
  // A shared image is copied, so that the bitmaps sharing it keep the old pixels.
  void MakeImagePrivate();
  // Made on the first call; drawing through it changes this bitmap.
  TBitmapCanvas& DrawingCanvas();
  // A new image of this size keeping the pixels both sizes cover; the rest is white. A width or
  // height of 0 or less leaves an empty image that remembers the size.
  void SetSize(int width, int height);

  const TBitmapImage& Image() const { return *image; }
  bool IgnorePalette() const { return ignore_palette; }
  TColor TransparentColor() const { return transparent_color; }
  TTransparentMode TransparentMode() const { return transparent_mode; }

 private:
  gdi::HBITMAP EnsureDrawingHandle() override;
  Selected EnsureDrawingPalette() override;
  void UnbindCanvas();

  TBitmapImage* image;  // never none; this bitmap's hold is counted
  std::unique_ptr<TBitmapCanvas> canvas;
  bool ignore_palette = false;
  bool mask_bits_valid = false;
  bool mask_valid = false;
  TColor transparent_color = 0x20000000u;  // the colour of the bottom-left pixel
  TTransparentMode transparent_mode = tmAuto;
};

}  // namespace imaging
