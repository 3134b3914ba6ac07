#include "platform/gdi/small_table_match.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <memory>

#include "platform/gdi/colors.h"

namespace gdi::detail {
namespace {

// The code of the pair (a, b), a < b, of n entries: after the n single entries, pairs in order.
std::uint8_t PairCode(std::size_t a, std::size_t b, std::size_t n) {
  return std::uint8_t(n + a * (2 * n - a - 1) / 2 + (b - a - 1));
}

}  // namespace

SmallTableMatcher::SmallTableMatcher(std::span<const RGBQUAD> table) {
  for (const RGBQUAD& q : table.first(std::min(table.size(), kMaxEntries)))
    entries_.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue});
  const std::size_t n = entries_.size();
  singles_ = std::uint32_t(std::max<std::size_t>(n, 1));
  for (std::size_t i = 0; i < n; ++i) choices_[i].first = std::uint32_t(i);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      const Entry &p = entries_[a], &q = entries_[b];
      Choice& choice = choices_[PairCode(a, b, n)];
      choice = {2 * (q.r - p.r), 2 * (q.g - p.g), 2 * (q.b - p.b), 0, std::uint32_t(a), std::uint32_t(b - a)};
      choice.limit = q.r * q.r + q.g * q.g + q.b * q.b - p.r * p.r - p.g * p.g - p.b * p.b;
    }
  }
  // An empty table answers 0 everywhere.
  codes_.fill(n == 0 ? std::uint8_t{0} : kUnmade);
}

bool SmallTableMatcher::SameTable(std::span<const RGBQUAD> table) const {
  return table.size() == entries_.size() &&
         std::equal(table.begin(), table.end(), entries_.begin(), [](const RGBQUAD& q, const Entry& e) {
           return q.rgbRed == e.r && q.rgbGreen == e.g && q.rgbBlue == e.b;
         });
}

// The difference of the squared distances to two entries is linear in the colour, so what holds
// between two entries at the eight corners of a cell holds everywhere in it: an entry that loses
// to another at every corner (ties going to the lower index) is never nearest in the cell.
void SmallTableMatcher::Make(std::size_t cell) const {
  const int lo[3] = {int(cell >> 10) * 8, int(cell >> 5 & 31) * 8, int(cell & 31) * 8};
  const std::size_t n = entries_.size();
  std::array<std::array<int, kMaxEntries>, 8> distance{};
  for (int k = 0; k < 8; ++k) {
    const int r = lo[0] + (k & 1 ? 7 : 0), g = lo[1] + (k & 2 ? 7 : 0), b = lo[2] + (k & 4 ? 7 : 0);
    for (std::size_t i = 0; i < n; ++i) {
      const int dr = entries_[i].r - r, dg = entries_[i].g - g, db = entries_[i].b - b;
      distance[k][i] = dr * dr + dg * dg + db * db;
    }
  }
  const auto beats = [&](std::size_t j, std::size_t i) {
    for (int k = 0; k < 8; ++k)
      if (distance[k][j] > distance[k][i] || (distance[k][j] == distance[k][i] && j > i)) return false;
    return true;
  };
  std::uint16_t contenders = 0;
  for (std::size_t i = 0; i < n; ++i) {
    bool beaten = false;
    for (std::size_t j = 0; j < n && !beaten; ++j) beaten = j != i && beats(j, i);
    if (!beaten) contenders = std::uint16_t(contenders | 1u << i);
  }
  // The nearest entry of any colour is never beaten, so at least one is left.
  const std::size_t first = std::size_t(std::countr_zero(contenders));
  const std::uint16_t rest = std::uint16_t(contenders & (contenders - 1));
  if (rest == 0) {
    codes_[cell] = std::uint8_t(first);
  } else if ((rest & (rest - 1)) == 0) {
    codes_[cell] = PairCode(first, std::size_t(std::countr_zero(rest)), n);
  } else {
    if (contenders_.empty()) contenders_.resize(codes_.size());
    contenders_[cell] = contenders;
    codes_[cell] = kMany;
  }
}

std::uint32_t SmallTableMatcher::Compare(std::size_t cell, std::uint32_t rgb) const {
  if (codes_[cell] == kUnmade) {
    Make(cell);
    if (codes_[cell] != kMany) return Match(rgb);
  }
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  std::uint32_t best = 0;
  int best_distance = INT_MAX;
  // In index order, so that ties go to the lowest.
  for (unsigned left = contenders_[cell]; left; left &= left - 1) {
    const std::uint32_t i = std::uint32_t(std::countr_zero(left));
    const int dr = entries_[i].r - r, dg = entries_[i].g - g, db = entries_[i].b - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

void SmallTableMatcher::MatchRow4(const BYTE* pixels, int step, int n, BYTE* out) const {
  int x = 0;
  if (step == 4) {
    // Blue, green, red, alpha as one word, the colour with alpha on top (one load where words are
    // little-endian).
    const auto word = [](const BYTE* p) {
      return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
             std::uint32_t(p[3]) << 24;
    };
    for (; x + 1 < n; x += 2, pixels += 8) *out++ = BYTE(Match(word(pixels)) << 4 | Match(word(pixels + 4)));
    if (x < n) *out = BYTE(Match(word(pixels)) << 4);
    return;
  }
  const auto rgb = [](const BYTE* p) { return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]; };
  for (; x + 1 < n; x += 2, pixels += 2 * step)
    *out++ = BYTE(Match(rgb(pixels)) << 4 | Match(rgb(pixels + step)));
  if (x < n) *out = BYTE(Match(rgb(pixels)) << 4);
}

const SmallTableMatcher& StandardColorsMatcher() {
  // On the heap: a thread that never reads 4 bits carries none of its cells.
  thread_local const std::unique_ptr<const SmallTableMatcher> matcher =
      std::make_unique<const SmallTableMatcher>(Vga16Colors());
  return *matcher;
}

}  // namespace gdi::detail
