// Icon directories: the header of an .ico file and the data of a group-icon resource, which list
// the images of one icon; and the choice of the image an icon is made from.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/extract/reader.h"

namespace extract::detail {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kIcoEntrySize = 16;
constexpr std::size_t kGroupEntrySize = 14;

struct DirectoryEntry {
  int width = 0;  // 1 to 256
  int height = 0;
  int depth = 0;  // bits per pixel as the directory states them; 0 when it does not say
  std::uint32_t id = 0;  // of a group: the number of its icon resource
  std::uint32_t offset = 0;  // of an .ico file: where the image starts, and its length
  std::uint32_t size = 0;
};

// The entry count of a directory header (reserved 0, type 1); 0 when `bytes` does not start with one.
std::size_t DirectoryCount(ByteSpan bytes);
// Empty when the header is wrong or the entries do not fit in `bytes`.
std::vector<DirectoryEntry> ParseGroupDirectory(ByteSpan bytes);
std::vector<DirectoryEntry> ParseIcoDirectory(ByteSpan bytes);

// The entry nearest to width x height (smallest |w - width| + |h - height|), then the deepest up to
// 32 bits, then the first; `entries` is not empty.
std::size_t ChooseEntry(std::span<const DirectoryEntry> entries, int width, int height);

}  // namespace extract::detail
