/*
 * Finds the palette entry nearest to a colour by squared RGB distance, the lowest index winning a
 * tie, and remembers the work done. Duplicate colours are dropped at construction. Tables of
 * suitable length then use a grid of colour cubes, made on demand from coarse to fine, each
 * holding only the entries that can win inside it; other tables use a full search behind a small
 * memo. These caches grow inside const methods without a lock, so a matcher belongs to one thread,
 * and the list of recent matchers is kept per thread.
 */
#include "platform/gdi/color_match.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace gdi::detail {
namespace {

bool SameColor(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

}  // namespace

ColorMatcher::ColorMatcher(std::span<const RGBQUAD> table) : table_(table.begin(), table.end()) {
  // The colours seen so far, in an open-addressed set twice the table's size.
  std::size_t capacity = 16;
  while (capacity < 2 * table.size()) capacity *= 2;
  // All ones marks a free slot, which no 24-bit colour can equal. The set is at most half full, so
  // probing always ends.
  std::vector<std::uint32_t> seen(capacity, 0xFFFFFFFFu);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint32_t rgb = std::uint32_t(table[i].rgbRed) << 16 | std::uint32_t(table[i].rgbGreen) << 8 |
                              table[i].rgbBlue;
    std::size_t at = ((rgb * 0x9E3779B1u) >> 8) & (capacity - 1);
    while (seen[at] != 0xFFFFFFFFu && seen[at] != rgb) at = (at + 1) & (capacity - 1);
    // A repeated colour keeps its first index, the one a tie has to give.
    if (seen[at] == rgb) continue;
    seen[at] = rgb;
    distinct_.push_back({table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, std::uint32_t(i)});
  }
  // Packing puts the index in the top 8 bits, so a celled table must not have indexes above 255.
  celled_ = distinct_.size() > kShortTable && table.size() <= kLongestCelled;
  if (celled_)
    for (const Candidate& e : distinct_)
      packed_.push_back(e.index << 24 | std::uint32_t(e.r) << 16 | std::uint32_t(e.g) << 8 | std::uint32_t(e.b));
}

// The reserved byte is not compared, as it has no effect on matching.
bool ColorMatcher::SameTable(std::span<const RGBQUAD> table) const {
  return table.size() == table_.size() && std::equal(table.begin(), table.end(), table_.begin(), SameColor);
}

// Keeps the entries that can be nearest to some colour in the cube. For the cube from 0 to 7 in
// each channel, an entry at (0, 0, 0) is at most 147 away (three times 49). An entry at (20, 0, 0)
// is at least 13 * 13 = 169 away and drops out, while (19, 0, 0) at 144 stays.
std::uint32_t ColorMatcher::CellFrom(const int (&low)[3], int side, const std::uint32_t* from, std::size_t count) const {
  const int last = side - 1;
  const auto channel = [](std::uint32_t c, int k) { return int(c >> (16 - 8 * k) & 0xFFu); };
  const auto far = [&](std::uint32_t c, int k) {
    const int v = channel(c, k);
    return std::max(std::abs(v - low[k]), std::abs(v - low[k] - last));
  };
  const auto near = [&](std::uint32_t c, int k) {
    const int v = channel(c, k);
    return v < low[k] ? low[k] - v : v > low[k] + last ? v - low[k] - last : 0;
  };
  // No colour of the cube is farther than `bound` from its nearest entry.
  int bound = INT_MAX;
  for (std::size_t i = 0; i < count; ++i) {
    const int fr = far(from[i], 0), fg = far(from[i], 1), fb = far(from[i], 2);
    bound = std::min(bound, fr * fr + fg * fg + fb * fb);
  }
  const std::size_t start = candidates_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const int nr = near(from[i], 0), ng = near(from[i], 1), nb = near(from[i], 2);
    // Equality has to stay in, or an entry that ties with a lower index could be lost. Entries
    // keep their order, which Nearest relies on.
    if (nr * nr + ng * ng + nb * nb <= bound) candidates_.push_back(from[i]);
  }
  const std::size_t found = candidates_.size() - start;
  // A lone winner is stored in the result itself, so its place in candidates_ is given back.
  if (found == 1) {
    const std::uint32_t only = candidates_.back();
    candidates_.pop_back();
    return kSingle | only >> 24;
  }
  return std::uint32_t(start) << kCountBits | std::uint32_t(found);
}

std::uint32_t ColorMatcher::MatchFurther(std::uint32_t key) const {
  if (celled_) {
    if (cells_.empty()) cells_.assign(std::size_t{1} << (3 * kCellBits), kUnmade);
    std::uint32_t cell = cells_[CellIndex(key)];
    // May resize sub_cells_, so it has to come before the reference into that vector is taken.
    if (cell == kUnmade) cell = MakeCell(key);
    if (cell & kSingle) return cell & ~kSingle;
    // The others, where entries meet, are split into sub-cells, most of which have one too.
    std::uint32_t& sub = sub_cells_[std::size_t(cell) << (3 * kSubBits) | SubIndex(key)];
    // Making a sub-cell adds to candidates_ but never to sub_cells_, so the reference stays valid.
    if (sub == kUnmade) sub = MakeSubCell(key, cell);
    return sub & kSingle ? sub & ~kSingle : Nearest(key, sub);
  }
  if (memo_.empty()) memo_.resize(std::size_t{1} << kMemoBits);  // a table matched once needs none
  // The top bits of the product choose the slot, and a colour that lands on a taken slot replaces
  // it.
  Slot& slot = memo_[(key * 0x9E3779B1u) >> (32 - kMemoBits)];
  if (slot.key != key) slot = {key, Search(key)};
  return slot.index;
}

namespace {

// The lowest colour of the cube of side `side` around `rgb`, by channel.
template <int side>
void CubeLow(std::uint32_t rgb, int (&low)[3]) {
  // Clears the low bits, so side must be a power of two: 43 with side 8 gives 40.
  for (int k = 0; k < 3; ++k) low[k] = int(rgb >> (16 - 8 * k) & 0xFFu) & -side;
}

}  // namespace

std::uint32_t ColorMatcher::WithinRun(const int (&low)[3], int side, std::uint32_t run) const {
  const std::size_t start = run >> kCountBits, count = run & ((1u << kCountBits) - 1);
  // When the store is nearly full, the larger cube's run is used as it is. It holds every entry
  // the smaller cube needs, so answers stay the same and only take longer.
  if (candidates_.size() + count >= kMostCandidates) return run;
  // The run is copied out first: making the new run may move the candidates.
  std::uint32_t from[kLongestCelled];
  std::copy_n(candidates_.begin() + std::ptrdiff_t(start), count, from);
  return CellFrom(low, side, from, count);
}

std::uint32_t ColorMatcher::MakeCell(std::uint32_t rgb) const {
  // A cell's candidates are among its coarse cell's: made from those, a cell looks at a few
  // entries, not the whole table.
  if (coarse_.empty()) coarse_.assign(std::size_t{1} << (3 * kCoarseBits), kUnmade);
  std::uint32_t& coarse = coarse_[Levels<0, kCoarseBits>(rgb)];
  if (coarse == kUnmade) {
    int low[3];
    CubeLow<1 << (8 - kCoarseBits)>(rgb, low);
    coarse = CellFrom(low, 1 << (8 - kCoarseBits), packed_.data(), packed_.size());
  }
  std::uint32_t cell = coarse;
  if (!(cell & kSingle)) {
    int low[3];
    CubeLow<1 << (8 - kCellBits)>(rgb, low);
    cell = WithinRun(low, 1 << (8 - kCellBits), coarse);
  }
  if (!(cell & kSingle)) {
    // A cell with several candidates becomes a position in cell_runs_. The block of sub-cells
    // added here has the same position, so the two vectors must grow together.
    cell_runs_.push_back(cell);
    cell = std::uint32_t(cell_runs_.size() - 1);
    sub_cells_.resize(sub_cells_.size() + (std::size_t{1} << (3 * kSubBits)), kUnmade);
  }
  cells_[CellIndex(rgb)] = cell;
  return cell;
}

std::uint32_t ColorMatcher::MakeSubCell(std::uint32_t rgb, std::uint32_t cell) const {
  int low[3];
  CubeLow<1 << (8 - kCellBits - kSubBits)>(rgb, low);
  return WithinRun(low, 1 << (8 - kCellBits - kSubBits), cell_runs_[cell]);
}

std::uint32_t ColorMatcher::Search(std::uint32_t rgb) const {
  const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  std::uint32_t best = 0;
  int best_distance = INT_MAX;
  for (const Candidate& c : distinct_) {
    const int dr = c.r - r, dg = c.g - g, db = c.b - b;
    const int distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the earlier of two equal distances, and distinct_ is in index
    // order.
    if (distance < best_distance) {
      best_distance = distance;
      best = c.index;
      if (distance == 0) break;
    }
  }
  return best;
}

std::uint32_t ColorMatcher::Nearest(std::uint32_t rgb, std::uint32_t cell) const {
  const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  const std::uint32_t* run = candidates_.data() + (cell >> kCountBits);
  const std::uint32_t count = cell & ((1u << kCountBits) - 1);
  // Distance above position: the smallest is the nearest, the earliest (lowest index) of equals.
  std::uint32_t best = 0xFFFFFFFFu;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t c = run[k];
    const int dr = int(c >> 16 & 0xFF) - r, dg = int(c >> 8 & 0xFF) - g, db = int(c & 0xFF) - b;
    // A distance is at most 3 * 255 * 255 = 195075, which takes 18 bits, so kCountBits can be at
    // most 14. With distance 50 at positions 1 and 3, position 1 gives the smaller key.
    best = std::min(best, std::uint32_t(dr * dr + dg * dg + db * db) << kCountBits | k);
  }
  return run[best & ((1u << kCountBits) - 1)] >> 24;
}

std::shared_ptr<const ColorMatcher> MatcherFor(std::span<const RGBQUAD> table) {
  // Per thread, so that the device needs no lock; the most recently used first.
  constexpr std::size_t kKept = 8;
  thread_local std::vector<std::shared_ptr<const ColorMatcher>> kept;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->SameTable(table)) {
      std::rotate(kept.begin(), kept.begin() + std::ptrdiff_t(i), kept.begin() + std::ptrdiff_t(i) + 1);
      return kept.front();
    }
  }
  // Drops the least recently used matcher; a caller still holding its shared pointer keeps it
  // alive.
  if (kept.size() == kKept) kept.pop_back();
  kept.insert(kept.begin(), std::make_shared<const ColorMatcher>(table));
  return kept.front();
}

}  // namespace gdi::detail
