/*
 * Turns the bytes of an icon directory into a list of entries. File and group directories share
 * one parsing routine and differ only in the entry size and the loader handed to it. That routine
 * checks the header, the count and the total length before it loads an entry, because the loaders
 * check no length themselves.
 */
#include "platform/formats/icon_directory.h"

#include "platform/formats/refusal.h"

namespace formats {
namespace {

using platform::LoadLE16;
using platform::LoadLE32;

// The first 12 bytes are laid out alike in both forms; the callers add the field at byte 12, four
// bytes wide in a file and two in a group, which makes entries of 16 and 14 bytes.
DirectoryEntry LoadEntryStart(ByteSpan bytes) {
  DirectoryEntry e;
  e.width = bytes[0];
  e.height = bytes[1];
  e.colors = bytes[2];
  e.reserved = bytes[3];
  e.planes = LoadLE16(bytes, 4);
  e.bit_count = LoadLE16(bytes, 6);
  e.size = LoadLE32(bytes, 8);
  return e;
}

// Only icons: a cursor's images are not an icon's.
std::optional<std::vector<DirectoryEntry>> ParseEntries(ByteSpan bytes, std::size_t entry_size,
                                                        DirectoryEntry (*load)(ByteSpan)) {
  const auto header = ParseDirectoryHeader(bytes);
  // The header parser gives nothing for short and for foreign bytes alike, so the size is tested
  // again here to tell the two causes apart.
  if (!header || header->type != DirectoryType::kIcon) return Refuse(bytes.size() < kDirectoryHeaderSize ? Cause::kCutShort : Cause::kUnknownKind,
                             bytes.size(), kDirectoryHeaderSize);
  if (header->count == 0) return Refuse(Cause::kNoImages);
  // Three file entries take 48 bytes, so 54 with the header. Checking this before the reserve
  // keeps a false count from allocating for entries that are not there.
  const std::uint64_t length = std::uint64_t(header->count) * entry_size;
  if (!platform::Fits(bytes.size(), kDirectoryHeaderSize, length))
    return Refuse(Cause::kCutShort, bytes.size(), kDirectoryHeaderSize + length);
  std::vector<DirectoryEntry> entries;
  entries.reserve(header->count);
  for (std::size_t i = 0; i < header->count; ++i)
    entries.push_back(load(bytes.subspan(kDirectoryHeaderSize + i * entry_size, entry_size)));
  return entries;
}

}  // namespace

int DirectoryEntry::Depth() const {
  if (bit_count != 0) return bit_count;
  if (colors == 0) return 0;
  // Rounded up to a depth that can index the colours: 2 give 1 bit, 16 give 4, 17 give 8.
  return colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
}

std::optional<DirectoryHeader> ParseDirectoryHeader(ByteSpan bytes) {
  if (bytes.size() < kDirectoryHeaderSize || LoadLE16(bytes, 0) != 0) return std::nullopt;
  const std::uint16_t type = LoadLE16(bytes, 2);
  if (type != std::uint16_t(DirectoryType::kIcon) && type != std::uint16_t(DirectoryType::kCursor)) return std::nullopt;
  return DirectoryHeader{DirectoryType(type), LoadLE16(bytes, 4)};
}

DirectoryEntry LoadFileEntry(ByteSpan bytes) {
  DirectoryEntry e = LoadEntryStart(bytes);
  e.offset = LoadLE32(bytes, 12);
  return e;
}

DirectoryEntry LoadGroupEntry(ByteSpan bytes) {
  DirectoryEntry e = LoadEntryStart(bytes);
  e.offset = LoadLE16(bytes, 12);
  return e;
}

std::optional<std::vector<DirectoryEntry>> ParseFileDirectory(ByteSpan bytes) {
  return ParseEntries(bytes, kFileEntrySize, LoadFileEntry);
}

std::optional<std::vector<DirectoryEntry>> ParseGroupDirectory(ByteSpan bytes) {
  return ParseEntries(bytes, kGroupEntrySize, LoadGroupEntry);
}

}  // namespace formats
