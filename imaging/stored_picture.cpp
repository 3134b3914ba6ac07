/*
 * Ranks the stored images by side and depth without decoding any, then decodes in that order until
 * one succeeds or the tries run out.
 */
#include "imaging/stored_picture.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>

namespace imaging {

std::vector<std::size_t> PreferredImages(std::span<const extract::StoredImage> images, unsigned size, Nearness nearness) {
  // The longer side stands for the whole image, so 16 by 32 counts as 32.
  const auto side = [&](std::size_t i) { return long(std::max(images[i].width, images[i].height)); };
  const long wanted = long(size);
  // A smaller tuple is better.
  const auto rank = [&](std::size_t i) {
    const long s = side(i);
    const int depth = images[i].depth;
    if (size == 0) return std::make_tuple(0L, -s, -depth);
    // With sides 16, 24 and 48 and a wanted size of 32, the distances are 16, 8 and 16, giving the
    // order 24, 48, 16; kLargerFirst gives 48, 24, 16. Negated fields put larger values first.
    if (nearness == Nearness::kAnySide) return std::make_tuple(std::abs(s - wanted), -s, -depth);
    // Larger ones come before smaller ones; among the larger the smallest, among the smaller the largest.
    if (s >= wanted) return std::make_tuple(0L, s, -depth);
    return std::make_tuple(1L, -s, -depth);
  };
  std::vector<std::size_t> order(images.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so images equal in side and depth keep their stored order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  return order;
}


namespace {
constexpr std::size_t kMaxTries = 4;
}  // namespace

std::optional<extract::RgbaImage> DecodePreferred(std::span<const extract::StoredImage> images, unsigned size,
                                                  Nearness nearness) {
  const std::vector<std::size_t> order = PreferredImages(images, size, nearness);
  for (std::size_t t = 0; t < order.size() && t < kMaxTries; ++t)
    if (auto decoded = extract::DecodeStoredImage(images[order[t]].bytes)) return decoded;
  return std::nullopt;
}

}  // namespace imaging
