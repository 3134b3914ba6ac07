// Device-independent-bitmap helpers shared by the icon and bitmap readers and writers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/types.h"

namespace imaging {

// Bytes of a row of `pixels` at `bits_per_pixel`, padded to `alignment` bits.
std::int64_t ScanlineBytes(std::int64_t pixels, std::int64_t bits_per_pixel, std::int64_t alignment);

// Colour-table entries a bit count implies, whatever a header's colours-used field says.
int TableColorCount(int bits_per_pixel);

// A 40-byte header describing `bitmap` at `color_count` colours (0: the bitmap's own depth).
// Fails with EInvalidGraphic "Bitmap image is not valid" when the bitmap cannot be described.
gdi::BITMAPINFOHEADER FillDibHeader(gdi::HBITMAP bitmap, int color_count);

struct DibSize {
  std::int64_t info_size = 0;   // header plus colour table (or colour masks)
  std::int64_t image_size = 0;  // pixel bytes
};
DibSize DibSizes(gdi::HBITMAP bitmap, int color_count);
// The same from a header FillDibHeader gave.
DibSize DibSizes(const gdi::BITMAPINFOHEADER& header);

// Fills `info` and `bits` with the bitmap in device-independent form; `bits` must hold the
// image size that FillDibHeader gives. True when the device copied any row.
bool ReadDibBits(gdi::HBITMAP bitmap, gdi::HPALETTE palette, int color_count, gdi::BITMAPINFO& info,
                 std::span<std::uint8_t> bits);
// The same through a context the caller holds, with `info`'s header already filled by
// FillDibHeader: several bitmaps read with one context.
bool ReadDibBits(gdi::HDC dc, gdi::HBITMAP bitmap, gdi::BITMAPINFO& info, std::span<std::uint8_t> bits);

// The 40 bytes of an information header, little-endian.
void AppendInfoHeader(std::vector<std::uint8_t>& out, const gdi::BITMAPINFOHEADER& header);
// The caller makes sure that 40 bytes are there.
gdi::BITMAPINFOHEADER LoadInfoHeader(std::span<const std::uint8_t> bytes);

}  // namespace imaging
