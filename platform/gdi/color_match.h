// Exact nearest-colour answers onto one colour table, remembered: a conversion matches the same
// few colours over and over, and each answer otherwise costs a scan of the whole table.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gdi/types.h"

namespace gdi::detail {

class ColorMatcher {
 public:
  explicit ColorMatcher(std::span<const RGBQUAD> table);

  // Exactly NearestIndex(table, color): the smallest squared distance, the lowest index among
  // equals, 0 for an empty table. Only red, green and blue of `rgb` (0x00RRGGBB) count.
  std::uint32_t Match(std::uint32_t rgb) const {
    const std::uint32_t key = rgb & 0x00FFFFFFu;
    if (memo_.empty()) memo_.resize(std::size_t{1} << kMemoBits);  // a table matched once needs none
    Slot& slot = memo_[(key * 0x9E3779B1u) >> (32 - kMemoBits)];
    if (slot.key != key) slot = {key, Search(key)};
    return slot.index;
  }
  bool SameTable(std::span<const RGBQUAD> table) const;

 private:
  static constexpr int kMemoBits = 12;
  struct Slot {
    std::uint32_t key = 0xFFFFFFFFu;  // no colour has its top byte set
    std::uint32_t index = 0;
  };
  struct Candidate {
    int r, g, b;
    std::uint32_t index;
  };
  std::uint32_t Search(std::uint32_t rgb) const;
  // The entries that can be nearest to some colour of a cell of 16 x 16 x 16 colours; made on
  // first need. Any other entry is farther than one of these from every colour of the cell.
  struct Cell {
    std::int32_t start = -1;  // into candidates_; -1: not made yet
    std::uint32_t count = 0;
  };
  const Cell& CellOf(std::uint32_t rgb) const;

  std::vector<RGBQUAD> table_;
  // The first entry of each colour: a later entry of the same colour can never be nearer.
  std::vector<Candidate> distinct_;
  mutable std::vector<Slot> memo_;
  mutable std::vector<Cell> cells_;
  mutable std::vector<std::uint16_t> candidates_;  // indexes into distinct_, in table order
};

// The matcher of a table, shared by every caller with an equal table (a few are kept).
std::shared_ptr<const ColorMatcher> MatcherFor(std::span<const RGBQUAD> table);

}  // namespace gdi::detail
