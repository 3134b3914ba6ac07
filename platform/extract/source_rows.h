// The readers of one source row, shared by both scalers: 3- or 4-byte pixels (Colors), stored
// indexes through a palette (Indexes), rows stacked as byte sums (Stacked), alpha-weighted colours
// (ByAlpha) and mask bytes (MaskBytes). An area scaler reads a pixel's values (At) and plain sums
// of [x0, x1) (Sum); a copying one puts pixels as the target's 4 bytes (Put, PutRow).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/extract/source_pixel.h"

namespace extract::detail::rows {
// Only the two scalers' files include this, each for its own copy: with internal linkage GCC inlines
// the readers into the row loops (external linkage cost a 32 x 32 icon at its own size 15%).
namespace {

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

// Palette colours as three lanes of one integer (SIMD within a register), blue lowest, so that a
// sum of colours is a sum of integers. A lane holds kLanePixels values of 255.
inline constexpr int kLane = 21;
inline constexpr std::uint64_t kLaneMask = (std::uint64_t{1} << kLane) - 1;
inline constexpr int kLanePixels = 8192;
static_assert(kLanePixels * 255 <= kLaneMask);

inline std::uint64_t Packed(const SourcePixel& p) {
  return p.bgra[0] | std::uint64_t(p.bgra[1]) << kLane | std::uint64_t(p.bgra[2]) << 2 * kLane;
}
inline Values<3> Unpacked(std::uint64_t v) { return {v & kLaneMask, (v >> kLane) & kLaneMask, v >> 2 * kLane}; }

// A plain sum of a row's pixels fits 32 bits: 255 * 255 * 32,768 does.

// SIMD vectors of 16 bytes in the compilers' vector extension: SSE2 on any x86-64, the same code
// elsewhere.
using Lanes = std::uint16_t __attribute__((vector_size(16)));  // 8 lanes of 16 bits
inline constexpr bool kLittle = std::endian::native == std::endian::little;

// The lanes of `v` moved down by n, zeros coming in at the top (a shift of the whole vector).
template <int n>
Lanes Down(Lanes v) {
  return [&]<std::size_t... i>(std::index_sequence<i...>) {
    return __builtin_shufflevector(v, Lanes{}, int(i + n)...);
  }(std::make_index_sequence<8>{});
}

// The bytes of even places, and of odd ones, each widened to a lane.
inline Lanes EvenBytes(Lanes v) { return kLittle ? v & 0xFF : v >> 8; }
inline Lanes OddBytes(Lanes v) { return kLittle ? v >> 8 : v & 0xFF; }

// 16 bytes, or 12 and four zeros, as one vector: where the machine is little-endian, 12 bytes are
// two plain loads, since a vector filled in memory piece by piece is slow to read back.
inline Lanes Load16(const std::uint8_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline Lanes Load12(const std::uint8_t* p) {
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
  // Pixel x as the 4 bytes of a copied target, alpha 0.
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
inline void AddBytes(const std::uint8_t* bytes, std::size_t count, std::uint16_t* sums) {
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

// Indexes of kBits, most significant first: summed through packed palette colours (whole bytes of
// smaller indexes through the sums of their pixels), copied through 4-byte ones.
template <int kBits>
struct Indexes {
  static constexpr std::size_t kSums = 3;
  static constexpr int kPerByte = 8 / kBits;
  const std::uint8_t* row;
  const std::uint64_t* colors;  // 256 of them
  const std::uint64_t* bytes;   // of kBits below 8: 256 of them
  const std::uint8_t* pixels;   // of a copy: 256 colours as 4-byte target pixels
  unsigned Index(int x) const {
    if constexpr (kBits == 8) {
      return row[x];
    } else {
      const int shift = 8 - kBits - (x % kPerByte) * kBits;
      return (row[x / kPerByte] >> shift) & ((1u << kBits) - 1);
    }
  }
  Values<3> At(int x) const { return Unpacked(colors[Index(x)]); }
  void Put(int x, std::uint8_t* out) const { std::copy_n(pixels + 4 * std::size_t(Index(x)), 4, out); }
  // Pixels [0, width) into `out`, a byte of indexes at a time.
  void PutRow(int width, std::uint8_t* out) const {
    int x = 0;
    if constexpr (kBits < 8) {
      for (; x + kPerByte <= width; x += kPerByte, out += 4 * kPerByte) {
        const unsigned byte = row[x / kPerByte];
        for (int i = 0; i < kPerByte; ++i)
          std::copy_n(pixels + 4 * std::size_t((byte >> (8 - kBits * (i + 1))) & ((1u << kBits) - 1)), 4, out + 4 * i);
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
}  // namespace extract::detail::rows
