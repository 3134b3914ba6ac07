/*
 * Decodes stored images in the order PreferredImages ranks them and returns the first success, or
 * nothing after four failures or when the order runs out.
 */
#include "cli/picture.h"

namespace cli {

constexpr std::size_t kMaxTries = 4;

std::optional<extract::RgbaImage> DecodePreferred(std::span<const extract::StoredImage> images, unsigned size,
                                                  Nearness nearness) {
  const std::vector<std::size_t> order = PreferredImages(images, size, nearness);
  for (std::size_t t = 0; t < order.size() && t < kMaxTries; ++t)
    if (auto decoded = extract::DecodeStoredImage(images[order[t]].bytes)) return decoded;
  return std::nullopt;
}

}  // namespace cli
