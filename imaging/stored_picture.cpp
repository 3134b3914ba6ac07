#include "imaging/stored_picture.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <utility>

#include "imaging/png_writer.h"
#include "platform/extract/picture.h"
#include "platform/formats/png_header.h"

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

std::vector<std::size_t> CandidateImages(std::span<const extract::StoredImage> images, unsigned size, Nearness nearness) {
  std::vector<std::size_t> order = PreferredImages(images, size, nearness);
  if (order.size() > kMaxTries) order.resize(kMaxTries);
  return order;
}

namespace {

// A picture of width x height with its longer side made `side`; the other keeps the proportion, at
// least one pixel.
std::pair<int, int> Fitted(std::int64_t width, std::int64_t height, int side) {
  const std::int64_t longer = std::max(width, height);
  return {std::max(1, int(width * side / longer)), std::max(1, int(height * side / longer))};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> PngFileOf(const extract::StoredImage& image,
                                                   std::span<const std::uint8_t> bytes, unsigned max_side,
                                                   PngUse use) {
  const int side = int(max_side);
  // Made smaller, the image is scaled while its rows are read: no pass at its own size first.
  if (const auto own = extract::PictureSize(bytes);
      own && side != 0 && side <= extract::kMaxScaledSide && std::max(own->first, own->second) > side) {
    const auto [width, height] = Fitted(own->first, own->second, side);
    const std::optional<extract::RgbaImage> scaled = extract::DecodePicture(bytes, width, height);
    if (!scaled) return std::nullopt;
    return EncodePng(scaled->width, scaled->height, scaled->rgba, use);
  }
  std::optional<extract::RgbaImage> picture = extract::DecodeStoredImage(bytes);
  if (!picture) return std::nullopt;
  if (side != 0 && std::max(picture->width, picture->height) > side) {
    const auto [width, height] = Fitted(picture->width, picture->height, side);
    picture = extract::ScaleImage(*picture, width, height);
  } else if (image.png) {
    // Up to its end: a directory's stated length may run on into other bytes.
    if (const auto length = formats::PngLength(bytes)) return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(*length));
  }
  return EncodePng(picture->width, picture->height, picture->rgba, use);
}

}  // namespace imaging
