// PNG files of RGBA pixels, through libpng.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace imaging {

// What a PNG is made for: a file that is kept, or a thumbnail, made again whenever a file manager
// shows a file. A thumbnail's rows go unfiltered: over the 184 icons of Wine's shell32.dll scaled
// to 128 px that encoded a quarter faster and 3 % smaller, over the first icons of Wine's other
// libraries at 48 to 128 px 3 % larger.
enum class PngUse { kKept, kThumbnail };

// An 8-bit RGBA PNG of `rgba` (top row first, 4 bytes a pixel, alpha not premultiplied).
// Fails with EInvalidGraphic "Bitmap image is not valid" when the sizes do not match the pixels.
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba,
                                    PngUse use = PngUse::kKept);

}  // namespace imaging
