// NE (16-bit) files: the group-icon and icon types of the resource table.
#include <algorithm>

#include "platform/extract/index.h"
#include "platform/formats/refusal.h"

namespace extract::detail {
namespace {

// Type codes carry the same high bit as numbered ids: 0x8003 is type 3 and 0x800E is type 14, the
// values the PE resource tree uses.
constexpr std::uint16_t kIconType = 0x8003;
constexpr std::uint16_t kGroupIconType = 0x800E;
constexpr std::uint16_t kNumbered = 0x8000;
constexpr std::uint64_t kHeaderSize = 64;
constexpr std::size_t kResourceTableField = 0x24;
constexpr std::size_t kResidentNamesField = 0x26;
// Offsets inside the table are 16-bit, so it cannot be longer.
constexpr std::uint64_t kMaxTableSize = 0x10000;
constexpr std::uint16_t kMaxAlignmentShift = 16;
constexpr std::size_t kTypeHeaderSize = 8;
constexpr std::size_t kResourceSize = 12;

}  // namespace

std::optional<Index> ParseNe(Reader& reader, std::uint64_t header_offset) {
  std::uint8_t header[kHeaderSize];
  if (!reader.Read(header_offset, header)) return std::nullopt;
  const std::uint16_t table_field = LoadLE16(header, kResourceTableField);
  const std::uint16_t names_field = LoadLE16(header, kResidentNamesField);
  Index index;
  if (table_field == names_field) return index;  // no resources
  const std::uint64_t start = header_offset + table_field;
  if (start >= reader.Size()) return std::nullopt;
  // The resident-name table normally follows; without it the table is bounded by its offsets' reach.
  const std::uint64_t end = std::min(names_field > table_field ? header_offset + names_field : start + kMaxTableSize,
                                     reader.Size());
  const auto table = ReadBlock(reader, start, end - start, kMaxTableSize);
  if (!table || table->size() < 2) return std::nullopt;
  const ByteSpan t(*table);
  index.name_area = Range{start, end - start};
  const std::uint16_t shift = LoadLE16(t, 0);
  if (shift > kMaxAlignmentShift) return std::nullopt;

  std::size_t at = 2;
  for (;;) {
    if (!Fits(t.size(), at, 2)) return std::nullopt;
    const std::uint16_t type = LoadLE16(t, at);
    if (type == 0) break;
    if (!Fits(t.size(), at, kTypeHeaderSize)) return std::nullopt;
    const std::size_t count = LoadLE16(t, at + 2);
    at += kTypeHeaderSize;
    if (!Fits(t.size(), at, count * kResourceSize)) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i, at += kResourceSize) {
      const Range data{std::uint64_t(LoadLE16(t, at)) << shift, std::uint64_t(LoadLE16(t, at + 2)) << shift};
      const std::uint16_t id = LoadLE16(t, at + 6);
      if (data.size == 0) continue;
      if (!Fits(reader.Size(), data.offset, data.size)) {
        formats::RecordRefusal({formats::Cause::kImageOutside, data.offset, data.size});
        continue;
      }
      if (type == kGroupIconType) {
        Index::Group& group = index.groups.emplace_back();
        group.directory = data;
        if (id & kNumbered) {
          group.number = id & ~kNumbered;
        } else {
          group.name_offset = id;
        }
      }
      if (type == kIconType && (id & kNumbered)) index.images.push_back({std::uint32_t(id & ~kNumbered), 0, data});
    }
  }
  std::stable_sort(index.images.begin(), index.images.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return index;
}

}  // namespace extract::detail
