/*
 * Turns directory bytes into entries and picks the one nearest a wanted size. Both public parsers
 * run one loop, told apart by the entry size they pass. A failed header check gives count 0 and so
 * an empty list, for which the choice would still answer index 0.
 */
#include "platform/extract/directory.h"

#include <cstdlib>

namespace extract::detail {
namespace {

int Side(std::uint8_t stored) { return stored == 0 ? 256 : stored; }

// Old writers leave the bit count 0 and give only the number of colours.
int Depth(std::uint16_t bit_count, std::uint8_t colors) {
  if (bit_count != 0) return bit_count;
  if (colors == 0) return 0;
  return colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
}

std::vector<DirectoryEntry> ParseEntries(ByteSpan bytes, std::size_t entry_size) {
  const std::size_t count = DirectoryCount(bytes);
  // Checked before allocating or reading entries, with a 64-bit product; a directory cut short is
  // rejected whole.
  if (count == 0 || !Fits(bytes.size(), kDirectoryHeaderSize, std::uint64_t(count) * entry_size)) return {};
  std::vector<DirectoryEntry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ByteSpan e = bytes.subspan(kDirectoryHeaderSize + i * entry_size, entry_size);
    DirectoryEntry& d = entries[i];
    d.width = Side(e[0]);
    d.height = Side(e[1]);
    d.depth = Depth(LoadLE16(e, 6), e[2]);
    if (entry_size == kGroupEntrySize) {
      d.id = LoadLE16(e, 12);
    } else {
      d.size = LoadLE32(e, 8);
      d.offset = LoadLE32(e, 12);
    }
  }
  return entries;
}

}  // namespace

std::size_t DirectoryCount(ByteSpan bytes) {
  if (bytes.size() < kDirectoryHeaderSize || LoadLE16(bytes, 0) != 0 || LoadLE16(bytes, 2) != 1) return 0;
  return LoadLE16(bytes, 4);
}

std::vector<DirectoryEntry> ParseGroupDirectory(ByteSpan bytes) { return ParseEntries(bytes, kGroupEntrySize); }
std::vector<DirectoryEntry> ParseIcoDirectory(ByteSpan bytes) { return ParseEntries(bytes, kIcoEntrySize); }

std::size_t ChooseEntry(std::span<const DirectoryEntry> entries, int width, int height) {
  std::size_t best = 0;
  int best_distance = 0, best_depth = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int distance = std::abs(entries[i].width - width) + std::abs(entries[i].height - height);
    // A depth above 32 ranks as 0: it loses ties to usable depths but can still win on distance.
    const int depth = entries[i].depth <= 32 ? entries[i].depth : 0;
    // Strict comparisons keep the earlier of equals. For 32 x 32, entries of 16 x 16 and 48 x 48
    // both lie 32 away, so depth decides.
    if (i == 0 || distance < best_distance || (distance == best_distance && depth > best_depth)) {
      best = i;
      best_distance = distance;
      best_depth = depth;
    }
  }
  return best;
}

}  // namespace extract::detail
