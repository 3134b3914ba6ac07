// Scaling images to the icon size and making the icon handle.
#include <algorithm>
#include <array>

#include "platform/extract/image.h"
#include "platform/gdi/gdi.h"

namespace extract::detail {
namespace {

// One source pixel's share of a destination pixel along one axis.
struct Tap {
  int source = 0;
  std::uint32_t weight = 0;
};

// The taps of destination index i are taps[first[i]] up to taps[first[i + 1]]; their weights
// add up to `total` for every i.
struct AxisMap {
  std::vector<Tap> taps;
  std::vector<std::size_t> first;
  std::uint32_t total = 1;
};

AxisMap ReplicateAxis(int from, int to) {
  AxisMap map;
  for (int i = 0; i < to; ++i) {
    map.first.push_back(map.taps.size());
    map.taps.push_back({int(std::int64_t(i) * from / to), 1});
  }
  map.first.push_back(map.taps.size());
  return map;
}

// Measured in units of 1/(from * to) of the axis, destination pixel i covers [i * from, (i + 1) * from)
// and source pixel j covers [j * to, (j + 1) * to); a tap's weight is their overlap.
AxisMap AverageAxis(int from, int to) {
  AxisMap map;
  map.total = std::uint32_t(from);
  for (int i = 0; i < to; ++i) {
    map.first.push_back(map.taps.size());
    const std::int64_t low = std::int64_t(i) * from, high = low + from;
    for (std::int64_t j = low / to; j * to < high; ++j) {
      const std::int64_t overlap = std::min(high, (j + 1) * to) - std::max(low, j * to);
      map.taps.push_back({int(j), std::uint32_t(overlap)});
    }
  }
  map.first.push_back(map.taps.size());
  return map;
}

AxisMap MapAxis(int from, int to) { return from <= to ? ReplicateAxis(from, to) : AverageAxis(from, to); }

// Sums of one destination pixel. Colours of an image with alpha are also summed weighted by alpha,
// so that the colour of transparent pixels does not bleed into their opaque neighbours.
struct Sums {
  std::uint64_t weight = 0;
  std::array<std::uint64_t, 3> color{};
  std::array<std::uint64_t, 3> color_by_alpha{};
  std::uint64_t alpha_weight = 0;
  std::uint64_t mask = 0;

  void Add(const Image& image, int x, int y, std::uint64_t w) {
    const std::size_t at = std::size_t(y) * image.width + x;
    const std::uint8_t* p = image.bgra.data() + 4 * at;
    weight += w;
    for (int c = 0; c < 3; ++c) {
      color[c] += w * p[c];
      color_by_alpha[c] += w * p[3] * p[c];
    }
    alpha_weight += w * p[3];
    mask += w * image.mask[at];
  }
};

std::uint8_t Divide(std::uint64_t sum, std::uint64_t by) { return std::uint8_t((sum + by / 2) / by); }

void Store(const Sums& s, bool alpha, std::uint8_t* out, std::uint8_t& mask) {
  const bool by_alpha = alpha && s.alpha_weight != 0;
  for (int c = 0; c < 3; ++c)
    out[c] = by_alpha ? Divide(s.color_by_alpha[c], s.alpha_weight) : Divide(s.color[c], s.weight);
  out[3] = alpha ? Divide(s.alpha_weight, s.weight) : 0;
  mask = Divide(s.mask, s.weight) >= 128 ? 255 : 0;
}

}  // namespace

Image Scale(const Image& image, int width, int height) {
  const AxisMap columns = MapAxis(image.width, width);
  const AxisMap rows = MapAxis(image.height, height);
  Image out;
  out.width = width;
  out.height = height;
  out.alpha = image.alpha;
  out.bgra.resize(std::size_t(width) * height * 4);
  out.mask.resize(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Sums sums;
      for (std::size_t r = rows.first[y]; r < rows.first[y + 1]; ++r)
        for (std::size_t c = columns.first[x]; c < columns.first[x + 1]; ++c)
          sums.Add(image, columns.taps[c].source, rows.taps[r].source,
                   std::uint64_t(rows.taps[r].weight) * columns.taps[c].weight);
      const std::size_t at = std::size_t(y) * width + x;
      Store(sums, image.alpha, out.bgra.data() + 4 * at, out.mask[at]);
    }
  }
  return out;
}

int IconWidth() { return gdi::GetSystemMetrics(gdi::SM_CXICON); }
int IconHeight() { return gdi::GetSystemMetrics(gdi::SM_CYICON); }

gdi::HICON MakeIcon(const Image& image, gdi::HINSTANCE instance) {
  const int width = IconWidth(), height = IconHeight();
  if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return {};
  const Image sized = image.width == width && image.height == height ? image : Scale(image, width, height);

  // Device-dependent mask rows: one bit a pixel, most significant first, padded to 2-byte words.
  const std::size_t mask_stride = std::size_t(width + 15) / 16 * 2;
  std::vector<std::uint8_t> and_bits(mask_stride * height, 0);
  std::vector<std::uint8_t> color = sized.bgra;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = std::size_t(y) * width + x;
      if (sized.mask[at]) and_bits[y * mask_stride + x / 8] |= std::uint8_t(0x80 >> (x % 8));
      // A pixel with no alpha shows nothing, even where the device falls back to the mask.
      if (sized.alpha && color[4 * at + 3] == 0) std::fill_n(color.begin() + 4 * at, 3, 0);
    }
  }
  return gdi::CreateIcon(instance, width, height, 1, 32, and_bits, color);
}

}  // namespace extract::detail
