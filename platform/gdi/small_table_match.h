// Exact nearest-colour answers onto a table of up to 16 colours (the 16 standard colours of a
// 4-bit read), with no search for most colours: the colour cube is cut into cells of 8 x 8 x 8,
// and a cell that lies wholly in one entry's region answers that entry. A cell that straddles a
// border keeps the few entries that can win anywhere in it and compares only those.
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
  // At most kMaxEntries entries; more are cut off.
  explicit SmallTableMatcher(std::span<const RGBQUAD> table);

  // Exactly NearestIndex(table, color): the smallest squared distance, the lowest index among
  // equals, 0 for an empty table. Only red, green and blue of `rgb` (0x00RRGGBB) count.
  std::uint32_t Match(std::uint32_t rgb) const {
    const std::size_t cell = (rgb >> 9 & 0x7C00u) | (rgb >> 6 & 0x03E0u) | (rgb >> 3 & 0x001Fu);
    const std::uint8_t answer = answers_[cell];
    return answer < kMaxEntries ? answer : Compare(cell, rgb);
  }

  // `n` pixels stored as blue, green, red (and a fourth byte when `step` is 4) from `pixels` on, as
  // packed 4-bit indexes from the start of `out`, the first pixel in the high half of a byte. The
  // low half of a last odd pixel's byte is 0.
  void MatchRow4(const BYTE* pixels, int step, int n, BYTE* out) const;

  bool SameTable(std::span<const RGBQUAD> table) const;

 private:
  static constexpr int kSide = 32;  // cells a channel
  static constexpr std::uint8_t kUnmade = 0xFF, kBorder = 0xFE;
  std::uint32_t Compare(std::size_t cell, std::uint32_t rgb) const;
  void Make(std::size_t cell) const;

  struct Entry {
    int r, g, b;
  };
  std::vector<Entry> entries_;
  // An entry's index, or kBorder (compare the entries of `contenders_`), or kUnmade; cells are
  // made on first need.
  mutable std::array<std::uint8_t, kSide * kSide * kSide> answers_;
  // For a border cell: the entries that can be nearest somewhere in it, bit i for entry i.
  mutable std::vector<std::uint16_t> contenders_;
};

// The matcher of the 16 standard colours, made on first use (one a thread: its cells fill up as
// colours come).
const SmallTableMatcher& StandardColorsMatcher();

}  // namespace gdi::detail
