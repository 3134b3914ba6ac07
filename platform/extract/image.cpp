// Making the icon handle of an image of the icon size.
#include <algorithm>

#include "platform/extract/image.h"
#include "platform/gdi/gdi.h"

namespace extract::detail {

int IconWidth() { return gdi::GetSystemMetrics(gdi::SM_CXICON); }
int IconHeight() { return gdi::GetSystemMetrics(gdi::SM_CYICON); }

gdi::HICON MakeIcon(const Image& image, gdi::HINSTANCE instance) {
  const int width = IconWidth(), height = IconHeight();
  if (image.width != width || image.height != height || width <= 0 || height <= 0) return {};

  // Device-dependent mask rows: one bit a pixel, most significant first, padded to 2-byte words.
  const std::size_t mask_stride = std::size_t(width + 15) / 16 * 2;
  std::vector<std::uint8_t> and_bits(mask_stride * height, 0);
  std::vector<std::uint8_t> color = image.bgra;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = std::size_t(y) * width + x;
      if (image.mask[at]) and_bits[y * mask_stride + x / 8] |= std::uint8_t(0x80 >> (x % 8));
      // A pixel with no alpha shows nothing, even where the device falls back to the mask.
      if (image.alpha && color[4 * at + 3] == 0) std::fill_n(color.begin() + 4 * at, 3, 0);
    }
  }
  return gdi::CreateIcon(instance, width, height, 1, 32, and_bits, color);
}

}  // namespace extract::detail
