// PNG files of RGBA pixels, through libpng.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace imaging {

// An 8-bit RGBA PNG of `rgba` (top row first, 4 bytes a pixel, alpha not premultiplied).
// Fails with EInvalidGraphic "Bitmap image is not valid" when the sizes do not match the pixels.
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace imaging
