// Making the icon handle of an image of the icon size.
#include <algorithm>

#include "platform/byte_order.h"
#include "platform/extract/image.h"
#include "platform/gdi/gdi.h"

namespace extract::detail {

namespace {

// The mask bits of eight pixels, the first most significant: set where the pixel's byte is not 0.
std::uint8_t MaskBits(const std::uint8_t* mask) {
  std::uint64_t v = platform::LoadLE64(mask);
  // Each byte's bits folded into its lowest, then the eight lowest gathered, byte 0 to the top bit.
  v |= v >> 4;
  v |= v >> 2;
  v |= v >> 1;
  v &= 0x0101010101010101u;
  return std::uint8_t((v * 0x8040201008040201u) >> 56);
}

}  // namespace

int IconWidth() { return gdi::GetSystemMetrics(gdi::SM_CXICON); }
int IconHeight() { return gdi::GetSystemMetrics(gdi::SM_CYICON); }

gdi::HICON MakeIcon(const Image& image, gdi::HINSTANCE instance) {
  const int width = IconWidth(), height = IconHeight();
  if (image.width != width || image.height != height || width <= 0 || height <= 0) return {};

  // Device-dependent mask rows: one bit a pixel, most significant first, padded to 2-byte words.
  const std::size_t mask_stride = std::size_t(width + 15) / 16 * 2;
  std::vector<std::uint8_t> and_bits(mask_stride * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* mask = image.mask.data() + std::size_t(y) * std::size_t(width);
    std::uint8_t* bits = and_bits.data() + std::size_t(y) * mask_stride;
    int x = 0;
    for (; x + 8 <= width; x += 8) bits[x / 8] = MaskBits(mask + x);
    for (; x < width; ++x)
      if (mask[x]) bits[x / 8] |= std::uint8_t(0x80 >> (x % 8));
  }
  if (!image.alpha) return gdi::CreateIcon(instance, width, height, 1, 32, and_bits, image.bgra);
  // A pixel with no alpha shows nothing, even where the device falls back to the mask.
  std::vector<std::uint8_t> color = image.bgra;
  for (std::size_t at = 0; at < color.size(); at += 4)
    if (color[at + 3] == 0) std::fill_n(color.begin() + std::ptrdiff_t(at), 3, 0);
  return gdi::CreateIcon(instance, width, height, 1, 32, and_bits, color);
}

}  // namespace extract::detail
