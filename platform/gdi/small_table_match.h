// Exact nearest-colour answers onto a table of up to 16 colours (the 16 standard colours of a
// 4-bit read) with no search: the colour cube is cut into cells of 8 x 8 x 8, and each cell keeps
// the entries that can be nearest somewhere in it. Most cells lie wholly in one entry's region and
// answer it; most others lie on the border of two, where one comparison of the colour with the
// plane between the two decides. Only cells where three or more meet compare their entries one by
// one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/types.h"

namespace gdi::detail {

class SmallTableMatcher {
 public:
  static constexpr std::size_t kMaxEntries = 16;
  // Every entry alone, then every pair of them.
  static constexpr std::size_t kCodes = kMaxEntries + kMaxEntries * (kMaxEntries - 1) / 2;
  // At most kMaxEntries entries; more are cut off.
  explicit SmallTableMatcher(std::span<const RGBQUAD> table);

  // Exactly NearestIndex(table, color): the smallest squared distance, the lowest index among
  // equals, 0 for an empty table. Only red, green and blue of `rgb` (0x00RRGGBB) count.
  std::uint32_t Match(std::uint32_t rgb) const {
    // Bits above the colour fall outside every field taken.
    const std::size_t cell = (rgb >> 9 & 0x7C00u) | (rgb >> 6 & 0x03E0u) | (rgb >> 3 & 0x001Fu);
    const std::uint8_t code = codes_[cell];
    if (code < singles_) return code;  // most cells
    if (code >= kMany) return Compare(cell, rgb);
    const Choice& c = choices_[code];
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    // Arithmetic rather than a choice: which side of the plane a colour falls is not predictable.
    return c.first + std::uint32_t(r * c.red + g * c.green + b * c.blue > c.limit) * c.step;
  }

  // `n` pixels stored as blue, green, red (and a fourth byte when `step` is 4) from `pixels` on, as
  // packed 4-bit indexes from the start of `out`, the first pixel in the high half of a byte. The
  // low half of a last odd pixel's byte is 0.
  void MatchRow4(const BYTE* pixels, int step, int n, BYTE* out) const;

  bool SameTable(std::span<const RGBQUAD> table) const;

 private:
  static constexpr int kSide = 32;  // cells a channel
  // Codes below kMany choose between two entries (an entry and itself for a cell of one).
  static constexpr std::uint8_t kMany = 0xFE, kUnmade = 0xFF;
  std::uint32_t Compare(std::size_t cell, std::uint32_t rgb) const;
  void Make(std::size_t cell) const;

  struct Entry {
    int r, g, b;
  };
  // Entry `first + step` (the higher index) when the colour is strictly nearer it than `first`:
  // the colour's dot product with twice the difference of the two is above the difference of
  // their squared lengths.
  struct Choice {
    std::int32_t red = 0, green = 0, blue = 0, limit = 0;
    std::uint32_t first = 0, step = 0;
  };
  std::vector<Entry> entries_;
  std::uint32_t singles_ = 1;  // codes below it are entries alone (0 alone for an empty table)
  // Entry i alone at code i, then every pair.
  std::array<Choice, kCodes> choices_{};
  mutable std::array<std::uint8_t, kSide * kSide * kSide> codes_;  // made on first need
  // For a cell of code kMany: the entries that can be nearest somewhere in it, bit i for entry i.
  mutable std::vector<std::uint16_t> contenders_;
};

// The matcher of the 16 standard colours, made on first use (one a thread: its cells fill up as
// colours come).
const SmallTableMatcher& StandardColorsMatcher();

}  // namespace gdi::detail
