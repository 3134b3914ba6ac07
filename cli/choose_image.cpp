#include "cli/choose_image.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace cli {

std::vector<std::size_t> PreferredImages(std::span<const extract::StoredImage> images, unsigned size, Nearness nearness) {
  const auto side = [&](std::size_t i) { return long(std::max(images[i].width, images[i].height)); };
  const long wanted = long(size);
  // A smaller tuple is better.
  const auto rank = [&](std::size_t i) {
    const long s = side(i);
    const int depth = images[i].depth;
    if (size == 0) return std::make_tuple(0L, -s, -depth);
    if (nearness == Nearness::kAnySide) return std::make_tuple(std::abs(s - wanted), -s, -depth);
    // Larger ones come before smaller ones; among the larger the smallest, among the smaller the largest.
    if (s >= wanted) return std::make_tuple(0L, s, -depth);
    return std::make_tuple(1L, -s, -depth);
  };
  std::vector<std::size_t> order(images.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  return order;
}

}  // namespace cli
