/*
 * Destroys the held icon handle and clears it, but spares the default icon.
 */
#include "imaging/icon_image.h"

#include "imaging/default_icon.h"
#include "platform/gdi/gdi.h"

namespace imaging {

void TIconImage::DisposeHandle() {
  if (!handle) return;
  if (handle != default_icon()) gdi::DestroyIcon(handle);
  handle = {};
}

}  // namespace imaging
