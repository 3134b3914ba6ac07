// Copies of a bitmap image as new DIB sections: the private copy of a shared image, a resized
// image, and the DIB section of a device-dependent bitmap.
#pragma once

#include "imaging/bitmap_image.h"
#include "imaging/gdi_handles.h"

namespace imaging {

struct ImageCopy {
  OwnedBitmap handle;     // a DIB section
  gdi::DIBSECTION dib{};  // its description, with the source's resolutions and colour counts
};

// A DIB section of width x height with the image's bit count, colour table (or bit-field masks)
// and row order. Pixels both sizes cover are the image's, exactly so at the same size; the others
// are white. `palette` gives the colours of a device-dependent image of 8 bits or fewer.
// Fails with the platform graphics error when the device makes no section.
ImageCopy DuplicateImage(const TBitmapImage& image, int width, int height, gdi::HPALETTE palette);

}  // namespace imaging
