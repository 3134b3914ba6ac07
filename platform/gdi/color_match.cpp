#include "platform/gdi/color_match.h"

#include <algorithm>
#include <climits>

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
  std::vector<std::uint32_t> seen(capacity, 0xFFFFFFFFu);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint32_t rgb = std::uint32_t(table[i].rgbRed) << 16 | std::uint32_t(table[i].rgbGreen) << 8 |
                              table[i].rgbBlue;
    std::size_t at = ((rgb * 0x9E3779B1u) >> 8) & (capacity - 1);
    while (seen[at] != 0xFFFFFFFFu && seen[at] != rgb) at = (at + 1) & (capacity - 1);
    if (seen[at] == rgb) continue;
    seen[at] = rgb;
    distinct_.push_back({table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, std::uint32_t(i)});
  }
}

bool ColorMatcher::SameTable(std::span<const RGBQUAD> table) const {
  return table.size() == table_.size() && std::equal(table.begin(), table.end(), table_.begin(), SameColor);
}

std::uint32_t ColorMatcher::Search(std::uint32_t rgb) const {
  const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  std::uint32_t best = 0;
  int best_distance = INT_MAX;
  for (const Candidate& c : distinct_) {
    const int dr = c.r - r, dg = c.g - g, db = c.b - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = c.index;
      if (distance == 0) break;
    }
  }
  return best;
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
  if (kept.size() == kKept) kept.pop_back();
  kept.insert(kept.begin(), std::make_shared<const ColorMatcher>(table));
  return kept.front();
}

}  // namespace gdi::detail
