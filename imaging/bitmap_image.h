// The shared image of bitmaps: a DIB section (or a device-dependent bitmap), its palette and its
// description, held by every TBitmap copied from the one that made it.
#pragma once

#include <memory>
#include <mutex>

#include "imaging/shared_image.h"
#include "imaging/stream.h"
#include "platform/gdi/types.h"

namespace imaging {

class TBitmapImage final : public TSharedImage {
 public:
  TBitmapImage() = default;
  ~TBitmapImage() override;

  // What a drawing surface selects; the DIB section itself for an image read from a file.
  gdi::HBITMAP handle;
  // For transparent drawing; never made here.
  gdi::HBITMAP mask_handle;
  // Made from the colour table on first need.
  gdi::HPALETTE palette;
  gdi::HBITMAP dib_handle;
  // The platform's description of the section, with the resolutions and colour counts of the
  // data that was read.
  gdi::DIBSECTION dib{};
  // The bytes of compressed data, until the first change; never made here, since compressed
  // data is refused.
  std::unique_ptr<TMemoryStream> kept_stream;
  bool core_header = false;
  bool halftone = false;

 protected:
  // Frees everything but the DIB section.
  void DisposeHandle() override;
};

// Guards the exchange of the image inside a bitmap.
std::recursive_mutex& BitmapImageLock();

}  // namespace imaging
