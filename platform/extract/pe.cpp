// PE32 and PE32+ files: the group-icon and icon resources of the resource directory.
#include <algorithm>
#include <unordered_set>

#include "platform/extract/index.h"
#include "platform/formats/refusal.h"

namespace extract::detail {
namespace {

constexpr std::uint32_t kIconType = 3;
constexpr std::uint32_t kGroupIconType = 14;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kTableHeaderSize = 16;
constexpr std::uint64_t kTableEntrySize = 8;
constexpr std::uint64_t kDataEntrySize = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;

struct Section {
  std::uint32_t address = 0;  // relative virtual address
  std::uint32_t length = 0;  // of the bytes the file holds for it
  std::uint64_t file_offset = 0;
};

// Maps relative virtual addresses through the section table to file offsets. The sections are
// sorted by address and do not overlap, so one is found by binary search.
class AddressMap {
 public:
  explicit AddressMap(std::vector<Section> sections) : sections_(std::move(sections)) {}

  std::optional<std::uint64_t> FileOffset(std::uint32_t address, std::uint64_t size) const {
    const Section* s = Containing(address);
    if (!s || !Fits(s->length, address - s->address, size)) return std::nullopt;
    return s->file_offset + (address - s->address);
  }
  // The bytes from `address` to the end of its section.
  std::uint64_t Remaining(std::uint32_t address) const {
    const Section* s = Containing(address);
    return s ? s->length - (address - s->address) : 0;
  }

 private:
  const Section* Containing(std::uint32_t address) const {
    const auto after = std::upper_bound(sections_.begin(), sections_.end(), address,
                                        [](std::uint32_t a, const Section& s) { return a < s.address; });
    if (after == sections_.begin()) return nullptr;
    const Section& s = *(after - 1);
    return address - s.address < s.length ? &s : nullptr;
  }
  std::vector<Section> sections_;
};

std::optional<AddressMap> ReadSections(Reader& reader, std::uint64_t at, std::uint16_t count) {
  const auto table = ReadBlock(reader, at, count * kSectionHeaderSize, 65535 * kSectionHeaderSize);
  if (!table) return std::nullopt;
  std::vector<Section> sections;
  for (std::size_t i = 0; i < count; ++i) {
    const ByteSpan h = ByteSpan(*table).subspan(i * kSectionHeaderSize, kSectionHeaderSize);
    const std::uint32_t virtual_size = LoadLE32(h, 8), raw_size = LoadLE32(h, 16), raw_offset = LoadLE32(h, 20);
    Section s{LoadLE32(h, 12), virtual_size != 0 ? std::min(virtual_size, raw_size) : raw_size, raw_offset};
    // Only the bytes the file really holds can be read.
    s.length = raw_offset < reader.Size() ? std::uint32_t(std::min<std::uint64_t>(s.length, reader.Size() - raw_offset)) : 0;
    if (std::uint64_t(s.address) + s.length > 0x100000000ull) s.length = std::uint32_t(0x100000000ull - s.address);
    if (s.length != 0) sections.push_back(s);
  }
  std::sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) { return a.address < b.address; });
  // Sections that overlap would give one address two meanings; no loader takes such a file.
  for (std::size_t i = 1; i < sections.size(); ++i) {
    if (std::uint64_t(sections[i - 1].address) + sections[i - 1].length > sections[i].address) return std::nullopt;
  }
  return AddressMap(std::move(sections));
}

struct Entry {
  std::uint32_t name = 0;  // a number, or with the high bit an offset to a name string
  std::uint32_t target = 0;  // with the high bit a table, otherwise a data entry
  bool named() const { return name & kHighBit; }
  bool is_table() const { return target & kHighBit; }
  std::uint32_t offset() const { return target & ~kHighBit; }
};

// Reads the tables of the resource directory, refusing the whole file at the first table that
// lies outside the directory's section, overflows it, was met before or takes the tables past its length.
class DirectoryWalk {
 public:
  DirectoryWalk(Reader& reader, std::uint64_t base, std::uint64_t length, const AddressMap& map)
      : reader_(reader), base_(base), length_(length), map_(map) {}

  // Fills `entries` with the table's; false when it is refused. The buffers are the caller's and
  // this walk's, so that a walk of thousands of tables allocates for a few.
  bool Table(std::uint32_t offset, std::vector<Entry>& entries) {
    if (!visited_.insert(offset).second) return false;
    std::uint8_t header[kTableHeaderSize];
    if (!Fits(length_, offset, kTableHeaderSize) || !reader_.Read(base_ + offset, header)) return false;
    const std::uint64_t count = std::uint64_t(LoadLE16(header, 12)) + LoadLE16(header, 14);
    const std::uint64_t entries_at = offset + kTableHeaderSize;
    if (!Fits(length_, entries_at, count * kTableEntrySize)) return false;
    // The tables of a tree lie apart, so together they fit in the directory; overlapping ones could
    // make a small file list billions of resources.
    const std::uint64_t table_size = kTableHeaderSize + count * kTableEntrySize;
    if (table_size > length_ - tables_size_) return false;
    tables_size_ += table_size;
    bytes_.resize(count * kTableEntrySize);
    if (!reader_.Read(base_ + entries_at, bytes_)) return false;
    entries.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      entries[i] = {LoadLE32(bytes_, 8 * i), LoadLE32(bytes_, 8 * i + 4)};
    return true;
  }

  // The file range of a data entry's resource; an empty range when it is outside the file. A tree
  // has no more data entries than its directory can hold: entries that share one to go past that
  // refuse the file, so the work stays linear in the directory's length.
  std::optional<Range> Data(std::uint32_t offset) {
    if (++data_visits_ > length_ / kDataEntrySize) return std::nullopt;
    std::uint8_t entry[kDataEntrySize];
    if (!Fits(length_, offset, kDataEntrySize) || !reader_.Read(base_ + offset, entry)) return std::nullopt;
    const std::uint32_t address = LoadLE32(entry, 0), size = LoadLE32(entry, 4);
    const auto at = map_.FileOffset(address, size);
    if (!at) formats::RecordRefusal({formats::Cause::kImageOutside, address, size});
    return at ? Range{*at, size} : Range{};
  }

 private:
  Reader& reader_;
  std::uint64_t base_;
  std::uint64_t length_;
  const AddressMap& map_;
  std::unordered_set<std::uint32_t> visited_;
  std::vector<std::uint8_t> bytes_;  // of the table being read
  std::uint64_t tables_size_ = 0;  // of the tables read so far
  std::uint64_t data_visits_ = 0;
};

// Name level, then language level whose entries must be data: a table there would be a fourth level.
using LeafVisitor = bool (*)(Index&, const Entry& name, const Entry& language, const Range& data);

bool WalkType(DirectoryWalk& walk, Index& index, const Entry& type, bool all_languages, LeafVisitor visit) {
  if (!type.is_table()) return false;
  std::vector<Entry> names, languages;
  if (!walk.Table(type.offset(), names)) return false;
  for (const Entry& name : names) {
    if (!name.is_table() || !walk.Table(name.offset(), languages)) return false;
    for (const Entry& language : languages) {
      if (language.is_table()) return false;
      const auto data = walk.Data(language.offset());
      if (!data) return false;
      if (data->size != 0 && !visit(index, name, language, *data)) return false;
      if (!all_languages) break;
    }
  }
  return true;
}

std::uint32_t Number(const Entry& e) { return e.named() ? 0 : e.name & 0xFFFF; }

bool AddGroup(Index& index, const Entry& name, const Entry& language, const Range& data) {
  Index::Group& group = index.groups.emplace_back();
  group.directory = data;
  group.language = Number(language);
  group.number = Number(name);
  if (name.named()) group.name_offset = name.name & ~kHighBit;
  return true;
}

bool AddImage(Index& index, const Entry& name, const Entry& language, const Range& data) {
  if (!name.named()) index.images.push_back({Number(name), Number(language), data});
  return true;
}

}  // namespace

std::optional<Index> ParsePe(Reader& reader, std::uint64_t header_offset) {
  std::uint8_t file_header[20];
  if (!reader.Read(header_offset + 4, file_header)) return std::nullopt;
  const std::uint16_t section_count = LoadLE16(file_header, 2);
  const std::uint16_t optional_size = LoadLE16(file_header, 16);
  const std::uint64_t optional_at = header_offset + 24;
  const auto optional = ReadBlock(reader, optional_at, optional_size, 0xFFFF);
  if (!optional || optional->size() < 2) return std::nullopt;
  const std::uint16_t magic = LoadLE16(*optional, 0);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
  const std::size_t count_at = magic == kPe32Magic ? 92 : 108;
  const std::size_t directory_at = count_at + 4 + 8 * kResourceDirectoryIndex;
  if (optional->size() < directory_at + 8 || LoadLE32(*optional, count_at) <= kResourceDirectoryIndex)
    return std::nullopt;
  const std::uint32_t resources = LoadLE32(*optional, directory_at);

  const auto map = ReadSections(reader, optional_at + optional_size, section_count);
  if (!map) return std::nullopt;
  Index index;
  if (resources == 0) return index;
  const auto base = map->FileOffset(resources, kTableHeaderSize);
  if (!base) return std::nullopt;

  index.name_area = Range{*base, map->Remaining(resources)};
  index.utf16_names = true;
  BufferedReader buffered(reader);
  DirectoryWalk walk(buffered, *base, map->Remaining(resources), *map);
  std::vector<Entry> types;
  if (!walk.Table(0, types)) return std::nullopt;
  const auto find_type = [&](std::uint32_t id) {
    return std::find_if(types.begin(), types.end(),
                        [&](const Entry& e) { return !e.named() && e.name == id; });
  };
  if (const auto groups = find_type(kGroupIconType); groups != types.end()) {
    if (!WalkType(walk, index, *groups, false, AddGroup)) return std::nullopt;
  }
  if (const auto icons = find_type(kIconType); icons != types.end()) {
    if (!WalkType(walk, index, *icons, true, AddImage)) return std::nullopt;
  }
  // A directory lists its numbers in order; only one that does not needs the sort and its buffer.
  const auto by_id = [](const auto& a, const auto& b) { return a.id < b.id; };
  if (!std::is_sorted(index.images.begin(), index.images.end(), by_id))
    std::stable_sort(index.images.begin(), index.images.end(), by_id);
  return index;
}

}  // namespace extract::detail
