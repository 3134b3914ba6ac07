#include "imaging/bitmap_image.h"

#include "imaging/bitmap_canvas.h"
#include "platform/gdi/gdi.h"

namespace imaging {

TBitmapImage::~TBitmapImage() {
  if (dib_handle) {
    ReleaseCanvasesOf(dib_handle);
    gdi::DeleteObject(dib_handle);
    if (handle == dib_handle) handle = {};
    dib_handle = {};
  }
  DisposeHandle();
  // The device maps no files, so the description never names a section handle to close.
}

void TBitmapImage::DisposeHandle() {
  // A context still holding the handle also holds the palette; both must be free to be deleted.
  ReleaseCanvasesOf(handle);
  if (handle && handle != dib_handle) gdi::DeleteObject(handle);
  if (mask_handle) {
    ReleaseCanvasesOf(mask_handle);
    gdi::DeleteObject(mask_handle);
    mask_handle = {};
  }
  if (palette) gdi::DeleteObject(palette);
  handle = {};
  palette = {};
}

std::recursive_mutex& BitmapImageLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

}  // namespace imaging
