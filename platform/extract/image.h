// Decoded icon images, their scaling to the icon size, and the icon handle made from them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/extract/reader.h"
#include "platform/gdi/types.h"

namespace extract::detail {

// Larger images are refused, so that a small file cannot make us allocate much.
constexpr int kMaxImageSide = 1024;

// Pixels top row first as blue, green, red, alpha, and a mask byte per pixel: 255 where the icon is
// transparent, 0 where it is opaque.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
  std::vector<std::uint8_t> mask;
  bool alpha = false;  // drawn blended by its alpha; otherwise the mask applies and alpha is 0
};

// An image of an icon resource or .ico entry: a DIB with its AND mask, or a PNG.
std::optional<Image> DecodeIconImage(ByteSpan bytes);
std::optional<Image> DecodePng(ByteSpan bytes);
// The picture of a .bmp file as an opaque image; reads only its headers and pixel rows.
std::optional<Image> DecodeBitmapFile(Reader& reader);

// Pixel replication along an axis that grows, area averaging along one that shrinks.
Image Scale(const Image& image, int width, int height);

// The platform's large-icon size.
int IconWidth();
int IconHeight();
// A new icon from an image of any size, scaled to the icon size; zero when the device refuses.
gdi::HICON MakeIcon(const Image& image, gdi::HINSTANCE instance);

}  // namespace extract::detail
