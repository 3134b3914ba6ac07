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
    // Most cells of a table with few distinct colours, and most sub-cells of the others, have one
    // entry nearest to all their colours.
    if (celled_ && !cells_.empty()) {
      const std::uint32_t cell = cells_[CellIndex(key)];
      if (!(cell & kSingle)) {
        const std::uint32_t sub = sub_cells_[std::size_t(cell) << (3 * kSubBits) | SubIndex(key)];
        if ((sub & kSingle) && sub != kUnmade) return sub & ~kSingle;
      } else if (cell != kUnmade) {
        return cell & ~kSingle;
      }
    }
    return MatchFurther(key);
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
  // What Match does past a made cell or sub-cell of one entry: making them, scanning a run of
  // candidates, the memo of a table without cells.
  std::uint32_t MatchFurther(std::uint32_t key) const;
  // A scan of the distinct colours, for tables that have no cells.
  std::uint32_t Search(std::uint32_t rgb) const;
  // A table of this many distinct colours or fewer is scanned whole, and so is one of more
  // entries than a candidate's byte can name.
  static constexpr std::size_t kShortTable = 8;
  static constexpr std::size_t kLongestCelled = 256;
  // Cells of 8 x 8 x 8 colours. Each holds the entries that can be nearest to some colour of the
  // cell (any other entry is farther than one of these from every colour of the cell), made on
  // first need from those of its coarse cell (16 x 16 x 16 colours, made the same way from the
  // whole table): kSingle and the table index when one entry is nearest to all of them, else the
  // number of its block of sub-cells. A sub-cell (2 x 2 x 2 colours) is made the same way from its
  // cell's candidates, which hold every entry that can be nearest inside it: kSingle and the
  // index, or where its run of candidates starts and (in the low kCountBits) its length. At most
  // 128 KB of cells, 16 KB of coarse cells and 8 MB of sub-cells, whatever is matched.
  static constexpr int kCoarseBits = 4;
  static constexpr int kCellBits = 5;
  static constexpr int kSubBits = 2;  // of a channel, below a cell's
  static constexpr std::uint32_t kUnmade = 0xFFFFFFFFu;
  static constexpr std::uint32_t kSingle = 0x80000000u;
  static constexpr int kCountBits = 9;  // up to 256 candidates
  // Runs start below this; a cell or sub-cell that would pass it keeps the run it is made from (no
  // memory without bound).
  static constexpr std::size_t kMostCandidates = std::size_t{1} << (31 - kCountBits);
  // The top `bits` of each channel below the top `above`, red highest.
  template <int above, int bits>
  static std::size_t Levels(std::uint32_t rgb) {
    constexpr int low = 8 - above - bits;
    constexpr std::uint32_t m = (1u << bits) - 1;
    return std::size_t((rgb >> (16 + low) & m) << (2 * bits) | (rgb >> (8 + low) & m) << bits | (rgb >> low & m));
  }
  static std::size_t CellIndex(std::uint32_t rgb) { return Levels<0, kCellBits>(rgb); }
  static std::size_t SubIndex(std::uint32_t rgb) { return Levels<kCellBits, kSubBits>(rgb); }
  std::uint32_t MakeCell(std::uint32_t rgb) const;
  std::uint32_t MakeSubCell(std::uint32_t rgb, std::uint32_t cell) const;
  // The entries of a run (as a coarse cell's or a cell's) that can be nearest inside the cube of
  // side `side` from `low`, as CellFrom gives them; the run itself where candidates_ is full.
  std::uint32_t WithinRun(const int (&low)[3], int side, std::uint32_t run) const;
  // The entries of `from` (packed as in candidates_) that can be nearest to a colour of the cube
  // of side `side` from `low`: a cell's value, its run appended to candidates_ when it has several.
  std::uint32_t CellFrom(const int (&low)[3], int side, const std::uint32_t* from, std::size_t count) const;
  // The nearest of the candidates of a cell that has several.
  std::uint32_t Nearest(std::uint32_t rgb, std::uint32_t cell) const;

  std::vector<RGBQUAD> table_;
  // The first entry of each colour: a later entry of the same colour can never be nearer.
  std::vector<Candidate> distinct_;
  bool celled_ = false;
  mutable std::vector<Slot> memo_;
  mutable std::vector<std::uint32_t> coarse_;  // kSingle and the index, or a run
  mutable std::vector<std::uint32_t> cells_;
  mutable std::vector<std::uint32_t> sub_cells_;  // 64 a block, one block for each cell of several
  mutable std::vector<std::uint32_t> cell_runs_;  // of each block: its cell's run of candidates
  std::vector<std::uint32_t> packed_;  // the distinct colours, as candidates_ holds them
  // In table order, each with its colour at hand: the index above red, green and blue.
  mutable std::vector<std::uint32_t> candidates_;
};

// The matcher of a table, shared by every caller with an equal table (a few are kept).
std::shared_ptr<const ColorMatcher> MatcherFor(std::span<const RGBQUAD> table);

}  // namespace gdi::detail
