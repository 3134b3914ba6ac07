/*
 * Releases shared images; counts start at 0, so AddReference must come first.
 */
#include "imaging/shared_image.h"

namespace imaging {

void TSharedImage::DropReference(TSharedImage* image) {
  if (image == nullptr) return;
  if (--image->ref_count == 0) {
    // Must precede delete: a virtual call from the base destructor would not reach the override.
    image->DisposeHandle();
    delete image;
  }
}

}  // namespace imaging
