// Exact nearest-colour answers onto one colour table, kept with the table: a scan of the whole
// table for every colour would cost far more than the pixels' other work. Tables of 9 to 256
// entries answer from cells of colours (made once, most holding the answer itself); others from
// a memo of recent answers.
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
    if (celled_) {
      if (cells_.empty()) cells_.assign(std::size_t{1} << (3 * kCellBits), kUnmade);
      std::uint32_t cell = cells_[CellIndex(key)];
      if (cell == kUnmade) cell = MakeCell(key);
      // Most cells of a table with few distinct colours have one entry nearest to all of them.
      return cell & kSingle ? cell & ~kSingle : Nearest(key, cell);
    }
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
  // A scan of the distinct colours, for tables that have no cells.
  std::uint32_t Search(std::uint32_t rgb) const;
  // A table of this many distinct colours or fewer is scanned whole, and so is one of more
  // entries than a candidate's byte can name.
  static constexpr std::size_t kShortTable = 8;
  static constexpr std::size_t kLongestCelled = 256;
  // Cells of 16 x 16 x 16 colours. Each holds the entries that can be nearest to some colour of
  // the cell (any other entry is farther than one of these from every colour of the cell), made
  // on first need: kSingle and the table index when one entry is nearest to all of them, else
  // where its run of candidates starts and (in the low kCountBits) its length.
  static constexpr int kCellBits = 4;
  static constexpr std::uint32_t kUnmade = 0xFFFFFFFFu;
  static constexpr std::uint32_t kSingle = 0x80000000u;
  static constexpr int kCountBits = 9;  // up to 256 candidates; 4,096 cells of them start below 2^21
  static std::size_t CellIndex(std::uint32_t rgb) {
    return (rgb >> 12 & 0xF00u) | (rgb >> 8 & 0xF0u) | (rgb >> 4 & 0xFu);
  }
  std::uint32_t MakeCell(std::uint32_t rgb) const;
  // The nearest of the candidates of a cell that has several.
  std::uint32_t Nearest(std::uint32_t rgb, std::uint32_t cell) const;

  std::vector<RGBQUAD> table_;
  // The first entry of each colour: a later entry of the same colour can never be nearer.
  std::vector<Candidate> distinct_;
  bool celled_ = false;
  mutable std::vector<Slot> memo_;
  mutable std::vector<std::uint32_t> cells_;
  // In table order, each with its colour at hand: the index above red, green and blue.
  mutable std::vector<std::uint32_t> candidates_;
};

// The matcher of a table, shared by every caller with an equal table (a few are kept).
std::shared_ptr<const ColorMatcher> MatcherFor(std::span<const RGBQUAD> table);

}  // namespace gdi::detail
