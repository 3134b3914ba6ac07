// The .ico encoder for platform icon handles.
#pragma once

#include "imaging/stream.h"
#include "platform/gdi/types.h"

namespace imaging {

// Writes a one-image, 16-colour .ico file of `icon`. Nothing is written when it fails:
// EInvalidGraphic "Icon image is not valid" for a handle the platform cannot describe,
// "Bitmap image is not valid" for an icon without a colour bitmap.
void EncodeIconFile(TStream& stream, gdi::HICON icon);

}  // namespace imaging
