// Decoding the images of icons and the pictures of .bmp files at the icon size, and the icon handle
// made from them.
#pragma once

#include <optional>

#include "platform/extract/picture.h"
#include "platform/extract/reader.h"
#include "platform/gdi/types.h"

namespace extract::detail {

constexpr int kMaxImageSide = kMaxPictureSide;
// An image decoded at its own size is held whole, so it is kept smaller.
constexpr int kMaxUnscaledSide = 1024;
// As a target size: the image's own size.
constexpr int kOwnSize = 0;

using Image = Picture;

// Each decoder reads all of `reader` as its input and scales while it reads, to width x height (up
// to kMaxScaledSide): its memory is a few rows of the source and the target, whatever the size of
// the source. With width and height kOwnSize the image keeps its own size, up to kMaxUnscaledSide.

// An image of an icon resource or .ico entry: a DIB with its AND mask, or a PNG.
std::optional<Image> DecodeIconImage(Reader& reader, int width, int height);
std::optional<Image> DecodePngImage(Reader& reader, int width, int height);
// The picture of a .bmp file as an opaque image: uncompressed, bit fields, RLE8 and RLE4, with an
// information or a 12-byte core header, rows bottom-up or top-down.
std::optional<Image> DecodeBitmapFile(Reader& reader, int width, int height);

// The platform's large-icon size.
int IconWidth();
int IconHeight();
// A new icon from an image of the icon size; zero when it has another size or the device refuses.
gdi::HICON MakeIcon(const Image& image, gdi::HINSTANCE instance);

}  // namespace extract::detail
