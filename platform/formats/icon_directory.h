// The icon directory: the header and entries of .ico and .cur files, and the data of group-icon
// resources, which list the images of one icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/byte_order.h"

namespace formats {

using platform::ByteSpan;

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kFileEntrySize = 16;   // of an .ico or .cur file
constexpr std::size_t kGroupEntrySize = 14;  // of a group-icon resource
constexpr int kMaxEntrySide = 256;

enum class DirectoryType : std::uint16_t { kIcon = 1, kCursor = 2 };

// One entry as stored. Only the sides, the colours and the bit count describe the image, and all of
// them may lie: an image's own header is what it is.
struct DirectoryEntry {
  std::uint8_t width = 0;   // 0 is 256
  std::uint8_t height = 0;
  std::uint8_t colors = 0;  // 0 is 256 and more
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;     // of a cursor: the hot spot's x
  std::uint16_t bit_count = 0;  // of a cursor: the hot spot's y
  std::uint32_t size = 0;
  std::uint32_t offset = 0;  // of a file: where the image starts; of a group: its resource number

  int Width() const { return width == 0 ? kMaxEntrySide : width; }
  int Height() const { return height == 0 ? kMaxEntrySide : height; }
  // The bit count, or for old writers that leave it 0 what the number of colours implies; 0 when
  // neither says.
  int Depth() const;
  // The colour byte and the reserved byte as the one word old readers rank entries by.
  std::uint16_t ColorWord() const { return std::uint16_t(colors | reserved << 8); }
};

// The type of a directory header (reserved 0, type 1 or 2), nothing otherwise; `count` its entries.
struct DirectoryHeader {
  DirectoryType type = DirectoryType::kIcon;
  std::size_t count = 0;
};
std::optional<DirectoryHeader> ParseDirectoryHeader(ByteSpan bytes);

// An entry of a file from its 16 bytes, of a group from its 14; `bytes` holds at least that many.
DirectoryEntry LoadFileEntry(ByteSpan bytes);
DirectoryEntry LoadGroupEntry(ByteSpan bytes);

// Every entry of an icon directory whose header and entries are all in `bytes`; refused (with its
// cause) for another header, no entries or entries cut short.
std::optional<std::vector<DirectoryEntry>> ParseFileDirectory(ByteSpan bytes);
std::optional<std::vector<DirectoryEntry>> ParseGroupDirectory(ByteSpan bytes);

}  // namespace formats
