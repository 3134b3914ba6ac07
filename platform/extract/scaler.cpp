#include "platform/extract/scaler.h"

#include "platform/formats/refusal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/byte_order.h"
#include "platform/extract/divider.h"

namespace extract::detail {
namespace {

// Source pixels [a, b) of an axis of `from` pixels onto one of `to`: calls `use(target, weight)`
// for every target they reach. Shrinking, measured in units of 1/(from * to) of the axis, target i
// covers [i * from, (i + 1) * from) and source j covers [j * to, (j + 1) * to): the weight is their
// overlap, and every target's weights add up to `from`. Growing, target i takes source
// i * from / to with weight 1.
template <class Use>
void Spread(std::int64_t from, std::int64_t to, std::int64_t a, std::int64_t b, Use use) {
  if (a >= b) return;
  if (from > to) {
    const std::int64_t low = a * to, high = b * to;
    for (std::int64_t i = low / from; i * from < high; ++i)
      use(int(i), std::uint64_t(std::min(high, (i + 1) * from) - std::max(low, i * from)));
  } else {
    for (std::int64_t i = (a * to + from - 1) / from, end = (b * to + from - 1) / from; i < end; ++i)
      use(int(i), 1);
  }
}

// The planes of a set of row sums.
constexpr std::size_t kWeight = 0, kColors = 1, kByAlpha = 4, kMask = 8, kPlanes = 9;

template <std::size_t n>
using Values = std::array<std::uint64_t, n>;

// `use(k)` for each k below n, spelled out, so that the values stay in registers.
template <std::size_t n, class Use>
void ForEach(Use use) {
  [&]<std::size_t... k>(std::index_sequence<k...>) { (use(k), ...); }(std::make_index_sequence<n>{});
}

template <std::size_t n>
void AddTo(Values<n>& sum, const Values<n>& v) {
  ForEach<n>([&](std::size_t k) { sum[k] += v[k]; });
}

// Palette colours as three lanes of one integer, blue lowest, so that a sum of colours is a sum
// of integers. A lane holds kLanePixels values of 255.
constexpr int kLane = 21;
constexpr std::uint64_t kLaneMask = (std::uint64_t{1} << kLane) - 1;
constexpr int kLanePixels = 8192;
static_assert(kLanePixels * 255 <= kLaneMask);

std::uint64_t Packed(const SourcePixel& p) {
  return p.bgra[0] | std::uint64_t(p.bgra[1]) << kLane | std::uint64_t(p.bgra[2]) << 2 * kLane;
}
Values<3> Unpacked(std::uint64_t v) { return {v & kLaneMask, (v >> kLane) & kLaneMask, v >> 2 * kLane}; }

// Readings of one source row for the sums across: a pixel's values (At) and the plain sum of those
// of [x0, x1) (Sum). A sum of a row's pixels fits 32 bits: 255 * 255 * 32,768 does.

// Vectors of 16 bytes in the compilers' own extension: SSE2 on any x86-64, the same code elsewhere.
using Lanes = std::uint16_t __attribute__((vector_size(16)));  // 8 lanes of 16 bits
constexpr bool kLittle = std::endian::native == std::endian::little;

// The lanes of `v` moved down by n, zeros coming in at the top (a shift of the whole vector).
template <int n>
Lanes Down(Lanes v) {
  return [&]<std::size_t... i>(std::index_sequence<i...>) {
    return __builtin_shufflevector(v, Lanes{}, int(i + n)...);
  }(std::make_index_sequence<8>{});
}

// The bytes of even places, and of odd ones, each widened to a lane.
Lanes EvenBytes(Lanes v) { return kLittle ? v & 0xFF : v >> 8; }
Lanes OddBytes(Lanes v) { return kLittle ? v >> 8 : v & 0xFF; }

// 16 bytes, or 12 and four zeros, as one vector: where the machine is little-endian, 12 bytes are
// two plain loads, since a vector filled in memory piece by piece is slow to read back.
Lanes Load16(const std::uint8_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
Lanes Load12(const std::uint8_t* p) {
  if constexpr (kLittle) {
    using Words = std::uint64_t __attribute__((vector_size(16)));
    std::uint64_t low;
    std::uint32_t high;
    std::memcpy(&low, p, 8);
    std::memcpy(&high, p + 8, 4);
    return Lanes(Words{low, high});
  } else {
    std::uint8_t bytes[16] = {};
    std::memcpy(bytes, p, 12);
    return Load16(bytes);
  }
}

// Blue, green and red of pixels of kStride (3 or 4) bytes. Four pixels at a time, the bytes of
// their even and of their odd places are summed as lanes of 16 bits: each lane takes one byte of
// a group, and a sum is spilled after 64 groups, so that even four lanes added up fit 16 bits
// (4 * 64 * 255 = 65,280).
template <int kStride>
struct Colors {
  static constexpr std::size_t kSums = 3;
  static constexpr int kBytes = kStride;
  static constexpr int kGroupsPerSpill = 64;
  const std::uint8_t* row;
  Values<3> At(int x) const {
    const std::uint8_t* p = row + kStride * std::size_t(x);
    return {p[0], p[1], p[2]};
  }
  // Pixel x as the 4 bytes of a direct target, alpha 0.
  void Put(int x, std::uint8_t* out) const {
    const std::uint8_t* p = row + kStride * std::size_t(x);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = 0;
  }
  void PutRow(int width, std::uint8_t* out) const {
    for (int x = 0; x < width; ++x) Put(x, out + 4 * std::size_t(x));
  }
  Values<3> Sum(int x0, int x1) const {
    Values<3> out{};
    if (x1 - x0 < 4) {
      // Too few for a group, and cheaper than one.
      for (int x = x0; x < x1; ++x) AddTo(out, At(x));
      return out;
    }
    Lanes even{}, odd{};
    int groups = 0;
    const auto add = [&](Lanes v) {
      if (groups == kGroupsPerSpill) {
        AddTo(out, Reduced(even, odd));
        even = odd = Lanes{};
        groups = 0;
      }
      even += EvenBytes(v);
      odd += OddBytes(v);
      ++groups;
    };
    int x = x0;
    for (; x + 4 <= x1; x += 4) add(Group(x));
    // The last one to three pixels as the end of the group that ends with them: the bytes before
    // them are of this sum's first group, and masked out.
    if (x < x1) add(Group(x1 - 4) & Last(x1 - x));
    AddTo(out, Reduced(even, odd));
    return out;
  }
  // Pixels [x, x + 4): 16 bytes of 4-byte pixels, 12 of 3-byte ones and four zeros.
  Lanes Group(int x) const {
    const std::uint8_t* p = row + kStride * std::size_t(x);
    return kStride == 4 ? Load16(p) : Load12(p);
  }
  // A mask of the last `n` (1 to 3) pixels of a group.
  static Lanes Last(int n) {
    static constexpr auto kMasks = [] {
      std::array<std::array<std::uint8_t, 16>, 4> masks{};
      for (int k = 1; k < 4; ++k)
        for (int b = kStride * (4 - k); b < kStride * 4; ++b) masks[std::size_t(k)][std::size_t(b)] = 0xFF;
      return masks;
    }();
    return Load16(kMasks[std::size_t(n)].data());
  }
  // The sums of each colour from the lanes.
  static Values<3> Reduced(Lanes even, Lanes odd) {
    if constexpr (kStride == 4) {
      // Even places: blue, red, blue, red, ...; odd: green, alpha, ...
      even += Down<4>(even);
      even += Down<2>(even);
      odd += Down<4>(odd);
      odd += Down<2>(odd);
      return {even[0], odd[0], even[1]};
    } else {
      // Even places (bytes 0, 2, ... 10): blue, red, green, blue, red, green; odd (1, 3, ... 11):
      // green, blue, red, green, blue, red. Odd moved down a lane lines up with even but for
      // its first green.
      Lanes v = even + Down<1>(odd);
      v += Down<3>(v);
      return {v[0], std::uint64_t(v[2]) + odd[0], v[1]};
    }
  }
};

// Bytes of a row added to 16-bit sums of their own, byte by byte: 16 at a time, widened in order.
void AddBytes(const std::uint8_t* bytes, std::size_t count, std::uint16_t* sums) {
  using Bytes = std::uint8_t __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    Bytes v;
    std::memcpy(&v, bytes + i, 16);
    Lanes low, high;
    if constexpr (kLittle) {
      // Each byte beside a zero byte, which makes it the low byte of its lane.
      low = Lanes(__builtin_shufflevector(v, Bytes{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
      high = Lanes(__builtin_shufflevector(v, Bytes{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
    } else {
      low = __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7), Lanes);
      high = __builtin_convertvector(__builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15), Lanes);
    }
    low += Load16(reinterpret_cast<const std::uint8_t*>(sums + i));
    high += Load16(reinterpret_cast<const std::uint8_t*>(sums + i + 8));
    std::memcpy(sums + i, &low, 16);
    std::memcpy(sums + i + 8, &high, 16);
  }
  for (; i < count; ++i) sums[i] += bytes[i];
}

// Blue, green and red of rows of kStride-byte pixels stacked as 16-bit sums, kStride a column.
template <int kStride>
struct Stacked {
  static constexpr std::size_t kSums = 3;
  const std::uint16_t* sums;
  Values<3> At(int x) const {
    const std::uint16_t* p = sums + kStride * std::size_t(x);
    return {p[0], p[1], p[2]};
  }
  Values<3> Sum(int x0, int x1) const {
    Values<3> out{};
    int x = x0;
    if constexpr (kStride == 4) {
      // Two pixels at a time, their sums widened to lanes of 32 bits: blue, green, red, alpha.
      // A lane holds 65,537 sums of 65,535; a box is at most 32,769 pixels wide.
      using Wide = std::uint32_t __attribute__((vector_size(16)));
      Wide lanes{};
      for (; x + 2 <= x1; x += 2) {
        const Lanes v = Load16(reinterpret_cast<const std::uint8_t*>(sums + 4 * std::size_t(x)));
        lanes += __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), Wide) +
                 __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), Wide);
      }
      out = {lanes[0], lanes[1], lanes[2]};
    }
    for (; x < x1; ++x) AddTo(out, At(x));
    return out;
  }
};

// Blue, green and red by alpha, and alpha, of 4-byte pixels.
struct ByAlpha {
  static constexpr std::size_t kSums = 4;
  const std::uint8_t* row;
  Values<4> At(int x) const {
    const std::uint8_t* p = row + 4 * std::size_t(x);
    return {std::uint64_t(p[3]) * p[0], std::uint64_t(p[3]) * p[1], std::uint64_t(p[3]) * p[2], p[3]};
  }
  Values<4> Sum(int x0, int x1) const {
    std::uint32_t b = 0, g = 0, r = 0, a = 0;
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = row + 4 * std::size_t(x);
      b += std::uint32_t(p[3]) * p[0];
      g += std::uint32_t(p[3]) * p[1];
      r += std::uint32_t(p[3]) * p[2];
      a += p[3];
    }
    return {b, g, r, a};
  }
};

struct MaskBytes {
  static constexpr std::size_t kSums = 1;
  const std::uint8_t* mask;
  Values<1> At(int x) const { return {mask[x]}; }
  Values<1> Sum(int x0, int x1) const {
    std::uint32_t m = 0;
    for (int x = x0; x < x1; ++x) m += mask[x];
    return {m};
  }
};

// Indexes of kBits, most significant first, through packed palette colours; whole bytes of
// smaller indexes through the sums of their pixels.
template <int kBits>
struct Indexes {
  static constexpr std::size_t kSums = 3;
  static constexpr int kPerByte = 8 / kBits;
  const std::uint8_t* row;
  const std::uint64_t* colors;  // 256 of them
  const std::uint64_t* bytes;   // of kBits below 8: 256 of them
  const std::uint8_t* direct;   // of a direct target: 256 colours of 4 bytes
  unsigned Index(int x) const {
    if constexpr (kBits == 8) {
      return row[x];
    } else {
      const int shift = 8 - kBits - (x % kPerByte) * kBits;
      return (row[x / kPerByte] >> shift) & ((1u << kBits) - 1);
    }
  }
  Values<3> At(int x) const { return Unpacked(colors[Index(x)]); }
  void Put(int x, std::uint8_t* out) const { std::copy_n(direct + 4 * std::size_t(Index(x)), 4, out); }
  // Pixels [0, width) into `out`, a byte of indexes at a time.
  void PutRow(int width, std::uint8_t* out) const {
    int x = 0;
    if constexpr (kBits < 8) {
      for (; x + kPerByte <= width; x += kPerByte, out += 4 * kPerByte) {
        const unsigned byte = row[x / kPerByte];
        for (int i = 0; i < kPerByte; ++i)
          std::copy_n(direct + 4 * std::size_t((byte >> (8 - kBits * (i + 1))) & ((1u << kBits) - 1)), 4, out + 4 * i);
      }
    }
    for (; x < width; ++x, out += 4) Put(x, out);
  }
  std::uint64_t PackedAt(int x) const { return colors[Index(x)]; }
  // The packed sum of pixels [x0, x1): as many as 255s a lane holds (kLanePixels always fit).
  std::uint64_t PackedSum(int x0, int x1) const {
    std::uint64_t lanes = 0;
    int x = x0;
    if constexpr (kBits < 8) {
      for (; x < x1 && x % kPerByte != 0; ++x) lanes += colors[Index(x)];
      const std::uint8_t* byte = row + x / kPerByte;
      const int whole = (x1 - x) / kPerByte;
      for (int i = 0; i < whole; ++i) lanes += bytes[byte[i]];
      x += whole * kPerByte;
    }
    for (; x < x1; ++x) lanes += colors[Index(x)];
    return lanes;
  }
  Values<3> Sum(int x0, int x1) const {
    Values<3> out{};
    for (int x = x0; x < x1; x += kLanePixels) AddTo(out, Unpacked(PackedSum(x, std::min(x1, x + kLanePixels))));
    return out;
  }
};

}  // namespace

std::optional<std::pair<int, int>> ResolveTarget(int from_width, int from_height, int width, int height) {
  if (width == kOwnSize && height == kOwnSize) {
    if (from_width > kMaxUnscaledSide || from_height > kMaxUnscaledSide)
      return formats::Refuse(formats::Cause::kTooLarge, std::uint64_t(std::max(from_width, from_height)));
    return std::pair{from_width, from_height};
  }
  if (width <= 0 || height <= 0 || width > kMaxScaledSide || height > kMaxScaledSide) return std::nullopt;
  return std::pair{width, height};
}

Scaler::Scaler(int from_width, int from_height, int to_width, int to_height, Alpha alpha)
    : from_width_(from_width),
      from_height_(from_height),
      to_width_(to_width),
      to_height_(to_height),
      direct_(from_width <= to_width && from_height <= to_height),
      keep_alpha_(alpha == Alpha::kKept) {
  const std::size_t width = std::size_t(to_width);
  if (from_width <= to_width) {
    sources_.resize(width);
    for (std::size_t i = 0; i < width; ++i) sources_[i] = int(std::int64_t(i) * from_width / to_width);
  }
  if (direct_) {
    // Every target pixel is one source pixel: until it is given, transparent.
    const std::size_t pixels = width * std::size_t(to_height);
    picture_.width = to_width;
    picture_.height = to_height;
    picture_.bgra.assign(4 * pixels, 0);
    picture_.mask.assign(pixels, 255);
    return;
  }
  for (RowSums* sums : {&built_, &scratch_, &gathered_}) sums->planes.assign(kPlanes * width, 0);
  target_colors_.assign(std::size_t(to_height) * 4 * width, 0);
  row_weights_.assign(std::size_t(to_height), 0);
  if (from_width > to_width) {
    // A target column covers [i * from, (i + 1) * from) and source column x [x * to, (x + 1) * to).
    const std::int64_t from = from_width, to = to_width;
    boxes_.reserve(width);
    for (std::int64_t i = 0; i < to; ++i) {
      const std::int64_t low = i * from, high = low + from;
      // Its first and last source pixels, with the part of each it covers.
      const std::int64_t first = low / to, last = (high - 1) / to;
      const std::int64_t first_weight = std::min(high, (first + 1) * to) - low;
      const std::int64_t last_weight = last != first ? high - last * to : 0;
      Box box;
      box.whole = int(first);
      box.end = int(last) + 1;
      if (first_weight < to) {
        box.left = int(first);
        box.left_weight = std::uint32_t(first_weight);
        ++box.whole;
      }
      if (last != first && last_weight < to) {
        box.right = int(last);
        box.right_weight = std::uint32_t(last_weight);
        --box.end;
      }
      boxes_.push_back(box);
    }
    stack_ = from_height >= 4 * to_height;
  }
}

void Scaler::SetPalette(std::span<const SourcePixel> colors) {
  const std::size_t n = std::min<std::size_t>(colors.size(), 256);
  if (direct_) {
    // As the pixels of the target: blue, green, red and an alpha of 0.
    direct_palette_.assign(4 * 256, 0);
    for (std::size_t i = 0; i < n; ++i) std::copy_n(colors[i].bgra.begin(), 3, direct_palette_.begin() + std::ptrdiff_t(4 * i));
    return;
  }
  palette_.assign(256, 0);
  for (std::size_t i = 0; i < n; ++i) palette_[i] = Packed(colors[i]);
  palette_bytes_bits_ = 0;
}

void Scaler::Put(int x, const SourcePixel& p) {
  if (direct_row_.empty()) {
    direct_row_.resize(std::size_t(from_width_));
    given_columns_.resize(std::size_t(from_width_));
  }
  direct_row_[std::size_t(x)] = p;
  picture_alpha_ |= p.bgra[3] != 0;
  if (!given_columns_[std::size_t(x)]) {
    given_columns_[std::size_t(x)] = 1;
    given_.push_back(x);
  }
  any_alpha_ |= keep_alpha_ && p.bgra[3] != 0;
}

void Scaler::AddPixel(RowSums& sums, int i, const SourcePixel& p, std::uint64_t w) {
  const std::size_t width = std::size_t(to_width_);
  std::uint64_t* planes = sums.planes.data() + std::size_t(i);
  planes[kWeight * width] += w;
  sums.parts = true;
  for (std::size_t c = 0; c < 3; ++c) planes[(kColors + c) * width] += w * p.bgra[c];
  if (keep_alpha_ && p.bgra[3] != 0) {
    for (std::size_t c = 0; c < 3; ++c) planes[(kByAlpha + c) * width] += w * p.bgra[3] * p.bgra[c];
    planes[(kByAlpha + 3) * width] += w * p.bgra[3];
    sums.alpha = true;
    any_alpha_ = true;
  }
  if (p.mask != 0) {
    planes[kMask * width] += w * p.mask;
    sums.mask = true;
  }
  sums.empty = false;
}

void Scaler::Pixel(int x, const SourcePixel& p) {
  if (x < 0 || x >= from_width_) return;
  if (direct_) return Put(x, p);
  if (boxes_.empty()) return Span(x, x + 1, p);
  if (columns_.empty()) {
    // A shrinking source pixel is narrower than a target pixel, so it reaches two at most.
    columns_.resize(std::size_t(from_width_));
    for (int c = 0; c < from_width_; ++c) {
      Tap& tap = columns_[std::size_t(c)];
      tap.first = -1;
      Spread(from_width_, to_width_, c, c + 1, [&](int i, std::uint64_t w) {
        if (tap.first < 0) {
          tap.first = i;
          tap.weight = std::uint32_t(w);
        } else {
          tap.next = std::uint32_t(w);
        }
      });
    }
  }
  const Tap& tap = columns_[std::size_t(x)];
  AddPixel(built_, tap.first, p, tap.weight);
  if (tap.next) AddPixel(built_, tap.first + 1, p, tap.next);
}

void Scaler::Span(int x0, int x1, const SourcePixel& p) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, from_width_);
  if (x0 >= x1) return;
  if (direct_) {
    for (int x = x0; x < x1; ++x) Put(x, p);
    return;
  }
  Spread(from_width_, to_width_, x0, x1, [&](int i, std::uint64_t w) { AddPixel(built_, i, p, w); });
}

template <class Source>
void Scaler::Across(const Source& source, std::uint64_t* planes) const {
  constexpr std::size_t n = Source::kSums;
  const std::size_t width = std::size_t(to_width_);
  if (boxes_.empty()) {
    for (std::size_t i = 0; i < width; ++i) {
      const Values<n> v = source.At(sources_[i]);
      ForEach<n>([&](std::size_t k) { planes[k * width + i] += v[k]; });
    }
    return;
  }
  const std::uint64_t to = std::uint64_t(to_width_);
  if constexpr (requires { source.PackedAt(0); }) {
    // A box's weights add up to from_width_: where 255 times that fits a lane, the whole box,
    // edges and all, is summed as one packed integer.
    if (std::uint64_t(from_width_) * 255 <= kLaneMask) {
      for (std::size_t i = 0; i < width; ++i) {
        const Box& box = boxes_[i];
        std::uint64_t s = to * source.PackedSum(box.whole, box.end);
        if (box.left >= 0) s += box.left_weight * source.PackedAt(box.left);
        if (box.right >= 0) s += box.right_weight * source.PackedAt(box.right);
        const Values<3> v = Unpacked(s);
        ForEach<3>([&](std::size_t k) { planes[k * width + i] += v[k]; });
      }
      return;
    }
  }
  for (std::size_t i = 0; i < width; ++i) {
    const Box& box = boxes_[i];
    // The pixels wholly inside the box as plain sums, weighted once; its edges by their part.
    Values<n> s = source.Sum(box.whole, box.end);
    ForEach<n>([&](std::size_t k) { s[k] *= to; });
    if (box.left >= 0) {
      const Values<n> left = source.At(box.left);
      ForEach<n>([&](std::size_t k) { s[k] += left[k] * box.left_weight; });
    }
    if (box.right >= 0) {
      const Values<n> right = source.At(box.right);
      ForEach<n>([&](std::size_t k) { s[k] += right[k] * box.right_weight; });
    }
    ForEach<n>([&](std::size_t k) { planes[k * width + i] += s[k]; });
  }
}

Scaler::RowSums& Scaler::SumsOfRow(int y) {
  if (from_height_ > to_height_) {
    const std::int64_t from = from_height_, to = to_height_;
    const std::int64_t first = y * to / from, last = ((y + 1) * to - 1) / from;
    if (first == last) {
      if (gathered_row_ != int(first)) {
        FlushGathered();
        gathered_row_ = int(first);
      }
      return gathered_;
    }
  }
  return scratch_;
}

template <class Source>
void Scaler::WholeRow(int y, const Source& colors, const std::uint8_t* mask, const std::uint8_t* by_alpha) {
  if (y < 0 || y >= from_height_) return;
  std::uint32_t mask_seen = 0;
  if (mask)
    for (int x = 0; x < from_width_; ++x) mask_seen |= mask[x];
  RowSums& sums = SumsOfRow(y);
  const std::size_t width = std::size_t(to_width_);
  std::uint64_t* planes = sums.planes.data();
  // The weights of a whole row are those of its target columns: from_width_ each where the width
  // shrinks, 1 where it grows.
  sums.whole += boxes_.empty() ? 1 : std::uint64_t(from_width_);
  bool stacked = false;
  if constexpr (requires { Source::kBytes; }) {
    if (stack_ && &sums == &gathered_) {
      Stack(colors.row, Source::kBytes);
      stacked = true;
    }
  }
  if (!stacked) Across(colors, planes + kColors * width);
  if (by_alpha) {
    Across(ByAlpha{by_alpha}, planes + kByAlpha * width);
    sums.alpha = true;
  }
  if (mask_seen != 0) {
    Across(MaskBytes{mask}, planes + kMask * width);
    sums.mask = true;
  }
  sums.empty = false;
  if (&sums == &scratch_) {
    Spread(from_height_, to_height_, y, y + 1, [&](int i, std::uint64_t w) { AddToTarget(i, scratch_, w); });
    Clear(scratch_);
  }
}

template <class Write>
void Scaler::DirectRows(int y, Write write) {
  if (y < 0 || y >= from_height_) return;
  // Target row i takes source row i * from / to, as the sums of a growing axis do.
  const std::int64_t from = from_height_, to = to_height_;
  const std::size_t first = std::size_t((y * to + from - 1) / from), end = std::size_t(((y + 1) * to + from - 1) / from);
  if (first >= end) return;
  const std::size_t width = std::size_t(to_width_);
  std::uint8_t* bgra = picture_.bgra.data() + 4 * first * width;
  std::uint8_t* mask = picture_.mask.data() + first * width;
  write(bgra, mask);
  for (std::size_t row = first + 1; row < end; ++row) {
    std::copy_n(bgra, 4 * width, bgra + 4 * (row - first) * width);
    std::copy_n(mask, width, mask + (row - first) * width);
  }
}

namespace {

// A mask byte as a target of one source pixel has it: masked where the pixel is more than half.
std::uint8_t Masked(std::uint8_t m) { return std::uint8_t(0 - (m >> 7)); }

void DirectMask(const std::uint8_t* mask, const int* sources, bool same, std::size_t width, std::uint8_t* out) {
  if (!mask) {
    std::fill_n(out, width, 0);
  } else if (same) {
    std::size_t x = 0;
    for (; x + 8 <= width; x += 8) {
      // Eight at a time: each byte's top bit spread over the byte.
      const std::uint64_t v = ((platform::LoadLE64(mask + x) >> 7) & 0x0101010101010101u) * 0xFF;
      platform::StoreLE64(out + x, v);
    }
    for (; x < width; ++x) out[x] = Masked(mask[x]);
  } else {
    for (std::size_t x = 0; x < width; ++x) out[x] = Masked(mask[sources[x]]);
  }
}

}  // namespace

template <class Source>
void Scaler::DirectRow(int y, const Source& colors, const std::uint8_t* mask) {
  const bool same = from_width_ == to_width_;
  const int* sources = sources_.data();
  DirectRows(y, [&](std::uint8_t* out, std::uint8_t* out_mask) {
    const std::size_t width = std::size_t(to_width_);
    if (same) {
      colors.PutRow(to_width_, out);
    } else {
      for (std::size_t x = 0; x < width; ++x) colors.Put(sources[x], out + 4 * x);
    }
    DirectMask(mask, sources, same, width, out_mask);
  });
}

void Scaler::Row(int y, const std::uint8_t* bgra, const std::uint8_t* mask) {
  // Sums a row without alpha cannot change are left out.
  std::uint32_t alpha_seen = 0;
  if (keep_alpha_)
    for (int x = 0; x < from_width_; ++x) alpha_seen |= bgra[4 * std::size_t(x) + 3];
  any_alpha_ |= alpha_seen != 0;
  if (!direct_) return WholeRow(y, Colors<4>{bgra}, mask, alpha_seen != 0 ? bgra : nullptr);
  picture_alpha_ = true;
  const bool same = from_width_ == to_width_;
  const int* sources = sources_.data();
  DirectRows(y, [&](std::uint8_t* out, std::uint8_t* out_mask) {
    const std::size_t width = std::size_t(to_width_);
    if (same) {
      std::copy_n(bgra, 4 * width, out);
    } else {
      for (std::size_t x = 0; x < width; ++x) std::copy_n(bgra + 4 * std::size_t(sources[x]), 4, out + 4 * x);
    }
    DirectMask(mask, sources, same, width, out_mask);
  });
}

void Scaler::BgrRow(int y, const std::uint8_t* bgr, const std::uint8_t* mask) {
  if (direct_) return DirectRow(y, Colors<3>{bgr}, mask);
  WholeRow(y, Colors<3>{bgr}, mask, nullptr);
}

void Scaler::IndexRow(int y, const std::uint8_t* indexes, int bits, const std::uint8_t* mask) {
  if (direct_ && direct_palette_.empty()) direct_palette_.assign(4 * 256, 0);
  if (!direct_ && palette_.empty()) palette_.assign(256, 0);
  // Only a shrinking width sums whole bytes.
  if (bits < 8 && !boxes_.empty() && palette_bytes_bits_ != bits) {
    const int per_byte = 8 / bits;
    const unsigned low = (1u << bits) - 1;
    palette_bytes_.assign(256, 0);
    for (unsigned byte = 0; byte < 256; ++byte)
      for (int i = 0; i < per_byte; ++i) palette_bytes_[byte] += palette_[(byte >> (8 - bits * (i + 1))) & low];
    palette_bytes_bits_ = bits;
  }
  const auto with = [&](const auto& source) {
    direct_ ? DirectRow(y, source, mask) : WholeRow(y, source, mask, nullptr);
  };
  const std::uint64_t* colors = palette_.data();
  const std::uint8_t* direct = direct_palette_.data();
  switch (bits) {
    case 1: return with(Indexes<1>{indexes, colors, palette_bytes_.data(), direct});
    case 2: return with(Indexes<2>{indexes, colors, palette_bytes_.data(), direct});
    case 4: return with(Indexes<4>{indexes, colors, palette_bytes_.data(), direct});
    default: return with(Indexes<8>{indexes, colors, nullptr, direct});
  }
}

void Scaler::AddToTarget(int row, RowSums& sums, std::uint64_t w) {
  const std::size_t width = std::size_t(to_width_), at = std::size_t(row) * width;
  row_weights_[std::size_t(row)] += sums.whole * w;
  // The weights of pixels given one by one, and the colours.
  const std::size_t first = sums.parts ? kWeight : kColors;
  const std::uint64_t* from = sums.planes.data() + first * width;
  std::uint64_t* to = target_colors_.data() + 4 * at + first * width;
  for (std::size_t k = 0; k < (4 - first) * width; ++k) to[k] += from[k] * w;
  if (sums.alpha) {
    if (target_alpha_.empty()) target_alpha_.assign(target_colors_.size(), 0);
    to = target_alpha_.data() + 4 * at;
    from = sums.planes.data() + kByAlpha * width;
    for (std::size_t k = 0; k < 4 * width; ++k) to[k] += from[k] * w;
  }
  if (sums.mask) {
    if (target_mask_.empty()) target_mask_.assign(std::size_t(to_height_) * width, 0);
    to = target_mask_.data() + at;
    from = sums.planes.data() + kMask * width;
    for (std::size_t k = 0; k < width; ++k) to[k] += from[k] * w;
  }
}

void Scaler::Clear(RowSums& sums) const {
  const std::size_t width = std::size_t(to_width_);
  const auto planes = sums.planes.begin();
  if (sums.parts)
    std::fill_n(planes, 4 * width, 0);
  else
    std::fill_n(planes + std::ptrdiff_t(kColors * width), 3 * width, 0);
  if (sums.alpha) std::fill_n(planes + std::ptrdiff_t(kByAlpha * width), 4 * width, 0);
  if (sums.mask) std::fill_n(planes + std::ptrdiff_t(kMask * width), width, 0);
  sums.alpha = sums.mask = sums.parts = false;
  sums.whole = 0;
  sums.empty = true;
}

void Scaler::Stack(const std::uint8_t* row, int stride) {
  // A lane holds 257 bytes of 255.
  constexpr int kMaxRows = 257;
  if (stacked_stride_ != stride || stacked_rows_ == kMaxRows) FoldStack();
  const std::size_t count = std::size_t(stride) * std::size_t(from_width_);
  if (stacked_.size() != count) stacked_.assign(count, 0);
  AddBytes(row, count, stacked_.data());
  stacked_stride_ = stride;
  ++stacked_rows_;
}

void Scaler::FoldStack() {
  if (stacked_rows_ == 0) return;
  std::uint64_t* planes = gathered_.planes.data() + kColors * std::size_t(to_width_);
  if (stacked_stride_ == 3)
    Across(Stacked<3>{stacked_.data()}, planes);
  else
    Across(Stacked<4>{stacked_.data()}, planes);
  std::fill(stacked_.begin(), stacked_.end(), 0);
  stacked_rows_ = 0;
}

void Scaler::FlushGathered() {
  if (gathered_row_ < 0) return;
  FoldStack();
  // Each row gathered lies wholly inside the target row: its weight is to_height_.
  AddToTarget(gathered_row_, gathered_, std::uint64_t(to_height_));
  Clear(gathered_);
  gathered_row_ = -1;
}

void Scaler::EndRows(int y0, int y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, from_height_);
  if (direct_) {
    if (given_.empty()) return;
    const auto put = [&](std::size_t x, const SourcePixel& p, std::uint8_t* out, std::uint8_t* out_mask) {
      std::copy(p.bgra.begin(), p.bgra.end(), out + 4 * x);
      out_mask[x] = Masked(p.mask);
    };
    for (int y = y0; y < y1; ++y) {
      DirectRows(y, [&](std::uint8_t* out, std::uint8_t* out_mask) {
        if (from_width_ == to_width_) {
          for (const int x : given_) put(std::size_t(x), direct_row_[std::size_t(x)], out, out_mask);
          return;
        }
        for (std::size_t x = 0; x < std::size_t(to_width_); ++x) {
          const std::size_t from = std::size_t(sources_[x]);
          if (given_columns_[from]) put(x, direct_row_[from], out, out_mask);
        }
      });
    }
    for (const int x : given_) given_columns_[std::size_t(x)] = 0;
    given_.clear();
    return;
  }
  if (built_.empty) return;
  Spread(from_height_, to_height_, y0, y1, [&](int i, std::uint64_t w) { AddToTarget(i, built_, w); });
  Clear(built_);
}

Image Scaler::Finish(bool alpha) {
  if (direct_) {
    Image out = std::move(picture_);
    out.alpha = alpha;
    if (!alpha && picture_alpha_)
      for (std::size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 0;
    return out;
  }
  FlushGathered();
  const std::size_t width = std::size_t(to_width_);
  Image out;
  out.width = to_width_;
  out.height = to_height_;
  out.alpha = alpha;
  out.bgra.resize(std::size_t(to_height_) * width * 4);
  out.mask.resize(std::size_t(to_height_) * width);
  Divider by_weight(0);
  for (std::size_t row = 0; row < std::size_t(to_height_); ++row) {
    const std::uint64_t* colors = target_colors_.data() + 4 * row * width;
    const std::uint64_t* by_alpha = target_alpha_.empty() ? nullptr : target_alpha_.data() + 4 * row * width;
    const std::uint64_t* mask = target_mask_.empty() ? nullptr : target_mask_.data() + row * width;
    const std::uint64_t row_weight = row_weights_[row];
    std::uint8_t* bgra = out.bgra.data() + 4 * row * width;
    // Whole rows give every pixel the same weight: without alpha, a row's means are then quotients
    // by one divisor. The alpha of such pixels, a mean of nothing, stays 0.
    bool uniform = true;
    for (std::size_t x = 1; x < width; ++x) uniform &= colors[x] == colors[0];
    if (uniform && !(alpha && by_alpha)) {
      if (colors[0] + row_weight != by_weight.By()) by_weight = Divider(colors[0] + row_weight);
      by_weight.Pixels(colors + width, width, width, bgra);
    } else {
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint64_t weight = colors[x] + row_weight;
        if (weight != by_weight.By()) by_weight = Divider(weight);
        const std::uint64_t alpha_sum = by_alpha ? by_alpha[3 * width + x] : 0;
        std::uint8_t* p = bgra + 4 * x;
        if (alpha && alpha_sum != 0) {
          const Divider by_alpha_sum(alpha_sum);
          for (std::size_t c = 0; c < 3; ++c) p[c] = by_alpha_sum(by_alpha[c * width + x]);
        } else {
          for (std::size_t c = 0; c < 3; ++c) p[c] = by_weight(colors[(1 + c) * width + x]);
        }
        p[3] = alpha ? by_weight(alpha_sum) : 0;
      }
    }
    // What no source pixel reached stays transparent; the rest where the rounded mean of the
    // mask, (sum + weight / 2) / weight, is 128 or more.
    std::uint8_t* masked = out.mask.data() + row * width;
    if (!mask && uniform) {
      // Without a mask the mean is 0 wherever a pixel was reached.
      std::fill_n(masked, width, colors[0] + row_weight == 0 ? 255 : 0);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint64_t weight = colors[x] + row_weight, mask_sum = mask ? mask[x] : 0;
      masked[x] = weight == 0 || mask_sum + weight / 2 >= 128 * weight ? 255 : 0;
    }
  }
  return out;
}

}  // namespace extract::detail
