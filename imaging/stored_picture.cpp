#include "imaging/stored_picture.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>

#include "imaging/png_writer.h"
#include "platform/extract/picture.h"
#include "platform/formats/png_header.h"

namespace imaging {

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


namespace {
constexpr std::size_t kMaxTries = 4;
}  // namespace

std::vector<std::size_t> CandidateImages(std::span<const extract::StoredImage> images, unsigned size, Nearness nearness) {
  std::vector<std::size_t> order = PreferredImages(images, size, nearness);
  if (order.size() > kMaxTries) order.resize(kMaxTries);
  return order;
}

std::optional<std::vector<std::uint8_t>> PngFileOf(const extract::StoredImage& image, std::span<const std::uint8_t> bytes,
                                                   unsigned max_side) {
  // Made smaller, the image is scaled while its rows are read: no pass at its own size first.
  if (const auto own = extract::PictureSize(bytes); own && max_side != 0 && int(max_side) <= extract::kMaxScaledSide) {
    const int side = std::max(own->first, own->second);
    if (side > int(max_side)) {
      // The longer side becomes max_side; the other keeps the proportion, at least one pixel.
      const int width = std::max(1, int(std::int64_t(own->first) * int(max_side) / side));
      const int height = std::max(1, int(std::int64_t(own->second) * int(max_side) / side));
      const std::optional<extract::RgbaImage> scaled = extract::DecodePicture(bytes, width, height);
      if (!scaled) return std::nullopt;
      return EncodePng(scaled->width, scaled->height, scaled->rgba);
    }
  }
  std::optional<extract::RgbaImage> picture = extract::DecodeStoredImage(bytes);
  if (!picture) return std::nullopt;
  const int side = std::max(picture->width, picture->height);
  if (max_side != 0 && side > int(max_side)) {
    const int width = std::max(1, int(std::int64_t(picture->width) * int(max_side) / side));
    const int height = std::max(1, int(std::int64_t(picture->height) * int(max_side) / side));
    picture = extract::ScaleImage(*picture, width, height);
  } else if (image.png) {
    // Up to its end: a directory's stated length may run on into other bytes.
    if (const auto length = formats::PngLength(bytes)) return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(*length));
  }
  return EncodePng(picture->width, picture->height, picture->rgba);
}

}  // namespace imaging
