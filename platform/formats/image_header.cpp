/*
 * Reads an icon image's sides and depth from a PNG header where the signature matches, and from
 * the DIB fields otherwise.
 */
#include "platform/formats/image_header.h"

#include "platform/formats/dib_header.h"
#include "platform/formats/png_header.h"

namespace formats {

std::optional<ImageHeader> ReadImageHeader(platform::ByteSpan bytes) {
  if (IsPng(bytes)) {
    const auto png = ParsePngHeader(bytes);
    if (!png) return std::nullopt;
    return ImageHeader{true, png->width, png->height, png->BitsPerPixel()};
  }
  const auto dib = LoadDibFields(bytes);
  // Tested after halving, so a stored height of 1, which leaves no colour row, is refused too.
  if (!dib || dib->stored_width <= 0 || dib->stored_height / 2 <= 0) return std::nullopt;
  return ImageHeader{false, dib->stored_width, dib->stored_height / 2, dib->bit_count};
}

}  // namespace formats
