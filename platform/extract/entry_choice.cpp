/*
 * Scans a directory's entries once, keeping the index, distance and depth of the best so far.
 */
#include "platform/extract/entry_choice.h"

#include <cstdlib>

namespace extract::detail {

std::size_t NearestThenDeepest(std::span<const formats::DirectoryEntry> entries, int width, int height) {
  std::size_t best = 0;
  int best_distance = 0, best_depth = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int distance = std::abs(entries[i].Width() - width) + std::abs(entries[i].Height() - height);
    // Depths above 32 rank as 0: they lose ties to 1 to 32 bits but still win when nearer.
    const int depth = entries[i].Depth() <= 32 ? entries[i].Depth() : 0;
    // For 32x32, entries of 16x16 and 48x48 tie at distance 32, so depth decides; equal depths
    // keep the earlier.
    if (i == 0 || distance < best_distance || (distance == best_distance && depth > best_depth)) {
      best = i;
      best_distance = distance;
      best_depth = depth;
    }
  }
  return best;
}

}  // namespace extract::detail
