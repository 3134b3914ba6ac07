// Writers of small PE32, PE32+ and NE files with icon resources, for the extractor's tests, seeds
// and benchmarks. Each returns the file with the offsets of its parts, so that tests can break them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/extract/image_builders.h"

namespace extract_test {

// Turns lists of icon resources into small executables held in memory. Callers make resource lists
// with IconGroup or NeIconGroup, may join PE lists with Add, and hand them to BuildPe or BuildNe.
// Both builders first fix the offset of each table, name and data block, then write through those
// offsets, so a size changed in one half must change in the other. HostilePe takes no list: it
// writes one fixed directory shape whose language and section counts grow on demand. No state is
// kept between calls.
constexpr std::uint32_t kIconType = 3;
constexpr std::uint32_t kGroupIconType = 14;

// A resource name: a number, or a string when `name` is not empty.
struct Name {
  // Not written to the file when `name` is set, yet still part of the comparison below.
  std::uint16_t id = 0;
  std::u16string name;
  // Compares both fields, so two names with the same string but different ids become two entries
  // in BuildPe.
  bool operator==(const Name&) const = default;
};

struct Resource {
  std::uint32_t type = kGroupIconType;
  Name name;
  std::uint16_t language = 0x409;
  Bytes data;
};

struct PeOptions {
  bool plus = false;  // PE32+
  // Rounded up to whole 0x200-byte file blocks; 0 leaves the section out altogether.
  std::size_t padding = 0;  // bytes of a data section between the code and the resources
};

// File offsets; `directory_offsets` are relative to the resource directory, as its entries point.
struct PeFile {
  // The complete file; the offsets below stay valid as long as edits to it keep its layout.
  Bytes bytes;
  std::size_t header = 0;  // "PE\0\0"
  std::size_t optional_header = 0;
  std::size_t sections = 0;  // the section table
  std::size_t resource_section = 0;  // its header in the section table
  std::size_t directory = 0;  // the root table
  // Address of the root table once loaded. Data entries hold such addresses, so address -
  // directory_address + directory gives the file offset of the data.
  std::uint32_t directory_address = 0;
  std::size_t type_tables_at = 0;  // first type's name table, relative to the directory
  // Resources that share a type and a name share one table, so the same offset can appear more
  // than once.
  std::vector<std::size_t> language_tables;  // per resource, relative to the directory
  std::vector<std::size_t> data_entries;  // per resource, relative to the directory
  std::vector<std::size_t> data;  // per resource, file offset
};

namespace pe_detail {
// Rounds up to a multiple of `to`, which must not be 0: Align(392, 0x200) is 512, while 0 and
// exact multiples stay as they are.
inline std::size_t Align(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }
// Appends one 40-byte section header: 8 bytes of name, four 32-bit sizes and offsets, 12 zero
// bytes and the flags. A longer name is cut to 8 bytes, and a name of exactly 8 has no terminator.
inline void PutSection(Bytes& out, const char* name, std::uint32_t virtual_size, std::uint32_t address,
                       std::uint32_t raw_size, std::uint32_t raw_offset) {
  std::string n(name);
  n.resize(8, '\0');
  out.insert(out.end(), n.begin(), n.end());
  Put32(out, virtual_size);
  Put32(out, address);
  Put32(out, raw_size);
  Put32(out, raw_offset);
  for (int i = 0; i < 3; ++i) Put32(out, 0);
  // Readable, initialized data; every section gets these flags, .text included.
  Put32(out, 0x40000040);
}
}  // namespace pe_detail

// Types, names within a type and languages within a name keep the order of first appearance in
// `resources`, except that a table stores its named entries before its numbered ones.
inline PeFile BuildPe(const std::vector<Resource>& resources, const PeOptions& options = {}) {
  using pe_detail::Align;
  // One entry of a name table; `resources` holds indexes into the caller's list, one per language
  // entry.
  struct NameNode {
    Name name;
    std::vector<std::size_t> resources;
  };
  struct TypeNode {
    std::uint32_t type;
    std::vector<NameNode> names;
  };
  std::vector<TypeNode> types;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    auto t = std::find_if(types.begin(), types.end(), [&](const TypeNode& n) { return n.type == r.type; });
    // insert returns a fresh iterator, so `t` stays usable even when the vector reallocates.
    if (t == types.end()) t = types.insert(types.end(), TypeNode{r.type, {}});
    auto n = std::find_if(t->names.begin(), t->names.end(), [&](const NameNode& m) { return m.name == r.name; });
    if (n == t->names.end()) n = t->names.insert(t->names.end(), NameNode{r.name, {}});
    // Nothing is merged here: two resources equal in type, name and language give two language
    // entries.
    n->resources.push_back(i);
  }
  // Must run before any offset is taken, because language_table and string_at are indexed by a
  // name's position in this final order.
  for (TypeNode& t : types)
    std::stable_partition(t.names.begin(), t.names.end(), [](const NameNode& n) { return !n.name.name.empty(); });

  // Directory layout: root, name tables, language tables, data entries, strings, data.
  PeFile file;
  file.language_tables.resize(resources.size());
  file.data_entries.resize(resources.size());
  file.data.resize(resources.size());
  // A table is a 16-byte header and 8 bytes per entry. For one numbered group with one image, the
  // root takes 32 bytes, the name tables start at 32 and 56, the language tables at 80 and 104,
  // the data entries at 128 and 144, the string slots at 160 and 162, and the data at 168.
  std::size_t at = 16 + 8 * types.size();
  file.type_tables_at = at;
  std::vector<std::size_t> type_table;
  for (const TypeNode& t : types) {
    type_table.push_back(at);
    at += 16 + 8 * t.names.size();
  }
  std::vector<std::vector<std::size_t>> language_table(types.size());
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    for (const NameNode& n : types[ti].names) {
      language_table[ti].push_back(at);
      for (std::size_t r : n.resources) file.language_tables[r] = at;
      at += 16 + 8 * n.resources.size();
    }
  }
  // Data entries are 16 bytes each and follow the order of `resources`, not the order of the tree.
  for (std::size_t r = 0; r < resources.size(); ++r, at += 16) file.data_entries[r] = at;
  std::vector<std::vector<std::size_t>> string_at(types.size());
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    for (const NameNode& n : types[ti].names) {
      string_at[ti].push_back(at);
      // A 16-bit length, then the UTF-16 units. A numbered name also takes the 2 length bytes,
      // left zero and unreferenced, so string_at keeps one slot per name.
      at += 2 + 2 * n.name.name.size();
    }
  }
  std::vector<std::size_t> data_at(resources.size());
  for (std::size_t r = 0; r < resources.size(); ++r) {
    // The directory itself starts on a 0x200 boundary in the file and a 0x1000 boundary in memory,
    // so this alignment holds in both.
    at = Align(at, 8);
    data_at[r] = at;
    at += resources[r].data.size();
  }
  const std::size_t directory_size = at;

  // File layout: headers, .text, optional .data, .rsrc.
  const std::size_t file_align = 0x200, section_align = 0x1000;
  // The 128 bytes of 16 data directories after 112 bytes of fields in PE32+, or 96 in PE32.
  const std::size_t optional_size = options.plus ? 240 : 224;
  const std::size_t section_count = options.padding ? 3 : 2;
  // DOS header, then signature and file header (4 + 20), optional header and section table. PE32
  // with two sections needs 64 + 24 + 224 + 80 = 392 bytes, rounded up to 0x200.
  const std::size_t headers = Align(0x40 + 24 + optional_size + 40 * section_count, file_align);
  const std::size_t text_raw = headers, text_size = file_align;
  // Without padding pad_size is 0, so the resources follow .text directly, at 0x400 in the file.
  const std::size_t pad_raw = text_raw + text_size, pad_size = Align(options.padding, file_align);
  const std::size_t rsrc_raw = pad_raw + pad_size, rsrc_size = Align(directory_size, file_align);
  const std::uint32_t text_va = 0x1000;
  const std::uint32_t pad_va = std::uint32_t(text_va + section_align);
  // File offsets and addresses part ways here. Padding of 5000 takes 0x1400 bytes in the file but
  // 0x2000 in memory, which puts .rsrc at file offset 0x1800 and address 0x4000; without padding
  // these are 0x400 and 0x2000.
  const std::uint32_t rsrc_va = std::uint32_t(pad_va + (options.padding ? Align(pad_size, section_align) : 0));
  file.directory_address = rsrc_va;

  Bytes& out = file.bytes;
  out.assign(0x40, 0);
  out[0] = 'M';
  out[1] = 'Z';
  // The field at 0x3C of the DOS header leads to the PE signature, which comes right after that
  // header.
  Patch32(out, 0x3C, 0x40);
  file.header = out.size();
  out.insert(out.end(), {'P', 'E', 0, 0});
  Put16(out, options.plus ? 0x8664 : 0x14C);
  Put16(out, std::uint32_t(section_count));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put16(out, std::uint32_t(optional_size));
  Put16(out, 0x2102);
  file.optional_header = out.size();
  Bytes optional(optional_size, 0);
  Patch16(optional, 0, options.plus ? 0x20B : 0x10B);
  // The fields at 32 to 68 sit at the same offsets in both formats: PE32+ drops a 4-byte field
  // before them and widens the image base by 4.
  Patch32(optional, 32, std::uint32_t(section_align));
  Patch32(optional, 36, std::uint32_t(file_align));
  // The image size covers everything up to the end of the last section, rounded to whole section
  // alignment units.
  Patch32(optional, 56, std::uint32_t(rsrc_va + Align(directory_size, section_align)));
  Patch32(optional, 60, std::uint32_t(headers));
  Patch16(optional, 68, 2);
  // Four stack and heap sizes grow from 4 to 8 bytes each in PE32+, moving the directory count by
  // 16.
  const std::size_t count_at = options.plus ? 108 : 92;
  Patch32(optional, count_at, 16);
  // The resource directory is number 2 of the 8-byte address and size pairs that follow the count,
  // hence 4 + 2 * 8.
  Patch32(optional, count_at + 4 + 16, rsrc_va);
  Patch32(optional, count_at + 4 + 20, std::uint32_t(directory_size));
  Append(out, optional);
  file.sections = out.size();
  pe_detail::PutSection(out, ".text", std::uint32_t(text_size), text_va, std::uint32_t(text_size),
                        std::uint32_t(text_raw));
  if (options.padding)
    pe_detail::PutSection(out, ".data", std::uint32_t(pad_size), pad_va, std::uint32_t(pad_size),
                          std::uint32_t(pad_raw));
  file.resource_section = out.size();
  pe_detail::PutSection(out, ".rsrc", std::uint32_t(directory_size), rsrc_va, std::uint32_t(rsrc_size),
                        std::uint32_t(rsrc_raw));
  // Each step fills the file up to the next section's raw offset, so the order has to match the
  // section table: zeros to the end of the headers, then .text, then the padding.
  out.resize(text_raw, 0);
  out.resize(pad_raw, 0xC3);
  for (std::size_t i = 0; i < pad_size; ++i) out.push_back(std::uint8_t(i * 7));

  file.directory = rsrc_raw;
  Bytes dir(directory_size, 0);
  // Writes only the two entry counts of a table header; the other header bytes stay zero.
  const auto table = [&](std::size_t at_table, std::size_t named, std::size_t numbered) {
    Patch16(dir, at_table + 12, std::uint32_t(named));
    Patch16(dir, at_table + 14, std::uint32_t(numbered));
  };
  table(0, 0, types.size());
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    Patch32(dir, 16 + 8 * ti, types[ti].type);
    // The high bit says that the offset leads to another table rather than to a data entry.
    Patch32(dir, 16 + 8 * ti + 4, std::uint32_t(0x80000000u | type_table[ti]));
    const auto& names = types[ti].names;
    const std::size_t named = std::count_if(names.begin(), names.end(), [](const NameNode& n) { return !n.name.name.empty(); });
    table(type_table[ti], named, names.size() - named);
    for (std::size_t ni = 0; ni < names.size(); ++ni) {
      const std::size_t entry = type_table[ti] + 16 + 8 * ni;
      if (names[ni].name.name.empty()) {
        Patch32(dir, entry, names[ni].name.id);
      } else {
        // In the first word of an entry the high bit marks the offset of a string; a clear bit
        // means a plain number.
        Patch32(dir, entry, std::uint32_t(0x80000000u | string_at[ti][ni]));
        // The length counts UTF-16 units, not bytes, and no terminator is stored.
        Patch16(dir, string_at[ti][ni], std::uint32_t(names[ni].name.name.size()));
        for (std::size_t c = 0; c < names[ni].name.name.size(); ++c)
          Patch16(dir, string_at[ti][ni] + 2 + 2 * c, names[ni].name.name[c]);
      }
      Patch32(dir, entry + 4, std::uint32_t(0x80000000u | language_table[ti][ni]));
      const std::size_t lt = language_table[ti][ni];
      table(lt, 0, names[ni].resources.size());
      for (std::size_t li = 0; li < names[ni].resources.size(); ++li) {
        const std::size_t r = names[ni].resources[li];
        Patch32(dir, lt + 16 + 8 * li, resources[r].language);
        // The high bit stays clear: this offset leads to a data entry, which ends the walk down
        // the tree.
        Patch32(dir, lt + 16 + 8 * li + 4, std::uint32_t(file.data_entries[r]));
        // Unlike the table offsets, which are relative to the directory, this is an address in the
        // loaded image, so rsrc_va is added.
        Patch32(dir, file.data_entries[r], std::uint32_t(rsrc_va + data_at[r]));
        Patch32(dir, file.data_entries[r] + 4, std::uint32_t(resources[r].data.size()));
        std::copy(resources[r].data.begin(), resources[r].data.end(), dir.begin() + std::ptrdiff_t(data_at[r]));
        file.data[r] = rsrc_raw + data_at[r];
      }
    }
  }
  Append(out, dir);
  // The section's raw size is a multiple of 0x200, so the file is padded to match what its header
  // states.
  out.resize(rsrc_raw + rsrc_size, 0);
  return file;
}

// The resources of one icon group: the group directory under `group` and each image under its number.
inline std::vector<Resource> IconGroup(Name group, std::vector<Entry> entries, std::uint16_t language = 0x409) {
  // The group comes first, so in the result of BuildPe index 0 of the per-resource offsets is the
  // group and index i + 1 is image i. Entries with equal ids share one name and become two entries
  // of its language table.
  std::vector<Resource> out;
  // Built before the loop, which moves the images out of `entries`.
  out.push_back({kGroupIconType, group, language, GroupDirectory(entries)});
  for (Entry& e : entries) out.push_back({kIconType, Name{e.id, {}}, language, std::move(e.image)});
  return out;
}

// Appends in order, so the resources already in `to` keep their indexes in PeFile's per-resource
// vectors.
inline void Add(std::vector<Resource>& to, std::vector<Resource> more) {
  for (Resource& r : more) to.push_back(std::move(r));
}

// A PE32 with one icon group whose image is listed under `languages` language entries, and
// `extra_sections` sections besides the resources. The resource section comes last in the table
// but lowest in address, so that a lookup has to search the whole table. The language entries
// point at one shared data entry when `shared_entry`, else each at its own (all at the same bytes).
inline Bytes HostilePe(std::size_t extra_sections, std::size_t languages, bool shared_entry) {
  using pe_detail::Align;
  const Bytes image = [] {
    Dib dib;
    dib.width = dib.height = 16;
    dib.bpp = 4;
    for (std::uint32_t i = 0; i < 16; ++i) dib.table.push_back(i * 0x111111u);
    dib.pixel = [](int x, int y) { return std::uint32_t(x ^ y) % 16; };
    return IconImage(dib);
  }();
  // The id 1 here has to match the number in the icon name table below, or the group would name an
  // image that is not there.
  const Bytes group = GroupDirectory({Entry{16, 16, 4, 1, image}});

  // Directory: root, two name tables, two language tables, data entries, then the data.
  const std::size_t icon_names = 32, group_names = 56, icon_languages = 80;
  // The icon language table is the part that grows: with 1000 languages it ends at 80 + 16 + 8000
  // = 8096.
  const std::size_t group_languages = icon_languages + 16 + 8 * languages;
  const std::size_t entries = group_languages + 24;
  const std::size_t icon_entries = shared_entry ? 1 : languages;
  const std::size_t group_entry = entries + 16 * icon_entries;
  const std::size_t image_at = Align(group_entry + 16, 8), group_at = Align(image_at + image.size(), 8);
  const std::size_t directory_size = group_at + group.size();

  const std::uint32_t rsrc_va = 0x1000;
  const std::size_t section_count = extra_sections + 1;
  const std::size_t headers = Align(0x40 + 24 + 224 + 40 * section_count, 0x200);
  Bytes out(0x40, 0);
  out[0] = 'M';
  out[1] = 'Z';
  Patch32(out, 0x3C, 0x40);
  out.insert(out.end(), {'P', 'E', 0, 0});
  Put16(out, 0x14C);
  // The count field has 16 bits, so extra_sections + 1 must not exceed 65,535.
  Put16(out, std::uint32_t(section_count));
  for (int i = 0; i < 3; ++i) Put32(out, 0);
  Put16(out, 224);
  Put16(out, 0x2102);
  Bytes optional(224, 0);
  Patch16(optional, 0, 0x10B);
  Patch32(optional, 92, 16);
  Patch32(optional, 92 + 4 + 16, rsrc_va);
  Patch32(optional, 92 + 4 + 20, std::uint32_t(directory_size));
  Append(out, optional);
  // Address space taken by the resources in whole 0x1000 steps; the other sections start right
  // above it, one step apart.
  const std::uint32_t rsrc_span = std::uint32_t(Align(directory_size, 0x1000));
  // The other sections all map the first bytes of the file, above the resources.
  for (std::size_t i = 0; i < extra_sections; ++i)
    pe_detail::PutSection(out, ".x", 0x200, std::uint32_t(rsrc_va + rsrc_span + 0x1000 * i), 0x200, 0);
  pe_detail::PutSection(out, ".rsrc", std::uint32_t(directory_size), rsrc_va, std::uint32_t(directory_size),
                        std::uint32_t(headers));
  out.resize(headers, 0);

  Bytes dir(directory_size, 0);
  // Sets the count of numbered entries, as this directory has no named ones. The field has 16
  // bits, which limits `languages` to 65,535.
  const auto table = [&](std::size_t at, std::size_t count) { Patch16(dir, at + 14, std::uint32_t(count)); };
  table(0, 2);
  Patch32(dir, 16, kIconType);
  Patch32(dir, 20, std::uint32_t(0x80000000u | icon_names));
  Patch32(dir, 24, kGroupIconType);
  Patch32(dir, 28, std::uint32_t(0x80000000u | group_names));
  table(icon_names, 1);
  Patch32(dir, icon_names + 16, 1);
  Patch32(dir, icon_names + 20, std::uint32_t(0x80000000u | icon_languages));
  table(group_names, 1);
  Patch32(dir, group_names + 16, 1);
  Patch32(dir, group_names + 20, std::uint32_t(0x80000000u | group_languages));
  table(icon_languages, languages);
  for (std::size_t i = 0; i < languages; ++i) {
    // The ids run from 0x400 to 0x7FF and then repeat, so more than 1024 languages give duplicate
    // ids.
    Patch32(dir, icon_languages + 16 + 8 * i, std::uint32_t(0x400 + i % 0x400));
    // With three languages and separate entries these point at entries, entries + 16 and entries +
    // 32; when shared, all point at `entries`.
    Patch32(dir, icon_languages + 20 + 8 * i, std::uint32_t(entries + (shared_entry ? 0 : 16 * i)));
  }
  for (std::size_t i = 0; i < icon_entries; ++i) {
    Patch32(dir, entries + 16 * i, std::uint32_t(rsrc_va + image_at));
    Patch32(dir, entries + 16 * i + 4, std::uint32_t(image.size()));
  }
  table(group_languages, 1);
  Patch32(dir, group_languages + 16, 0x409);
  Patch32(dir, group_languages + 20, std::uint32_t(group_entry));
  Patch32(dir, group_entry, std::uint32_t(rsrc_va + group_at));
  Patch32(dir, group_entry + 4, std::uint32_t(group.size()));
  std::copy(image.begin(), image.end(), dir.begin() + std::ptrdiff_t(image_at));
  std::copy(group.begin(), group.end(), dir.begin() + std::ptrdiff_t(group_at));
  Append(out, dir);
  return out;
}

// NE marks a numbered type with the high bit: 0x8000 | 3 here and 0x8000 | 14 below.
constexpr std::uint16_t kNeIconType = 0x8003;
constexpr std::uint16_t kNeGroupIconType = 0x800E;

struct NeResource {
  std::uint16_t type = kNeGroupIconType;
  std::uint16_t id = 1;  // numbered unless `name` is given
  std::string name;
  Bytes data;
};

// Offsets here count from the start of the file, although the NE header and name references store
// relative ones.
struct NeFile {
  Bytes bytes;
  std::size_t header = 0;  // "NE"
  std::size_t table = 0;  // the resource table (its alignment shift)
  std::vector<std::size_t> entries;  // per resource, its 12-byte record
};

// Types keep the order of first appearance; data is aligned to 1 << shift.
inline NeFile BuildNe(const std::vector<NeResource>& resources, std::uint16_t shift = 4) {
  std::vector<std::uint16_t> types;
  for (const NeResource& r : resources)
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
  NeFile file;
  // The DOS header fills the first 0x40 bytes and the NE header the next 0x40, so the resource
  // table can start at 0x80.
  file.header = 0x40;
  file.table = 0x80;
  file.entries.resize(resources.size());
  // Counts from the start of the resource table, past its 2-byte shift. A numbered group with one
  // image takes 2 + 20 + 20 + 2 + 1 = 45 bytes, so names_table is 173 and the data starts at 176.
  std::size_t at = 2;
  for (std::uint16_t t : types) {
    at += 8;
    for (std::size_t r = 0; r < resources.size(); ++r) {
      if (resources[r].type != t) continue;
      file.entries[r] = file.table + at;
      at += 12;
    }
  }
  // A zero type word ends the list of types.
  at += 2;
  std::vector<std::size_t> name_at(resources.size());
  for (std::size_t r = 0; r < resources.size(); ++r) {
    if (resources[r].name.empty()) continue;
    // Relative to the resource table, as the records store it. One length byte comes before the
    // characters, so a name can have at most 255.
    name_at[r] = at;
    at += 1 + resources[r].name.size();
  }
  at += 1;  // end of names
  const std::size_t names_table = file.table + at;
  const std::size_t unit = std::size_t(1) << shift;
  // The one byte skipped is a zero at names_table, which makes the table of resident names empty.
  std::size_t data = pe_detail::Align(names_table + 1, unit);

  Bytes& out = file.bytes;
  out.assign(file.table + at + 1, 0);
  out[0] = 'M';
  out[1] = 'Z';
  Patch32(out, 0x3C, std::uint32_t(file.header));
  out[file.header] = 'N';
  out[file.header + 1] = 'E';
  Patch16(out, file.header + 0x24, std::uint32_t(file.table - file.header));
  Patch16(out, file.header + 0x26, std::uint32_t(names_table - file.header));
  Patch16(out, file.table, shift);
  std::size_t type_at = file.table + 2;
  for (std::uint16_t t : types) {
    Patch16(out, type_at, t);
    std::size_t count = 0;
    for (std::size_t r = 0; r < resources.size(); ++r) {
      if (resources[r].type != t) continue;
      ++count;
      const std::size_t e = file.entries[r];
      // Records store offset and length in units of 1 << shift, so a reader sees the rounded size:
      // 100 bytes at shift 4 become 112, stored as 7. The offset has 16 bits, so at shift 4 the
      // data must start below 1 MiB.
      const std::size_t length = pe_detail::Align(resources[r].data.size(), unit);
      Patch16(out, e, std::uint32_t(data >> shift));
      Patch16(out, e + 2, std::uint32_t(length >> shift));
      Patch16(out, e + 4, 0x1C30);
      // A number carries the high bit, so id 1 is stored as 0x8001. A name is stored as its offset
      // with that bit clear, so name offsets must stay below 0x8000.
      Patch16(out, e + 6, resources[r].name.empty() ? std::uint32_t(0x8000 | resources[r].id) : std::uint32_t(name_at[r]));
      if (out.size() < data + length) out.resize(data + length, 0);
      std::copy(resources[r].data.begin(), resources[r].data.end(), out.begin() + std::ptrdiff_t(data));
      data += length;
    }
    // The count is known only after the inner loop; the step on the next line must equal the 8 +
    // 12 per record set aside in the sizing pass.
    Patch16(out, type_at + 2, std::uint32_t(count));
    type_at += 8 + 12 * count;
  }
  for (std::size_t r = 0; r < resources.size(); ++r) {
    if (resources[r].name.empty()) continue;
    out[file.table + name_at[r]] = std::uint8_t(resources[r].name.size());
    std::copy(resources[r].name.begin(), resources[r].name.end(), out.begin() + std::ptrdiff_t(file.table + name_at[r] + 1));
  }
  return file;
}

// The NE resources of one icon group.
inline std::vector<NeResource> NeIconGroup(std::uint16_t id, std::vector<Entry> entries, std::string name = {}) {
  // A non-empty `name` replaces `id` in the group's record; the images are always numbered, by the
  // ids of their entries.
  std::vector<NeResource> out;
  out.push_back({kNeGroupIconType, id, std::move(name), GroupDirectory(entries)});
  for (Entry& e : entries) out.push_back({kNeIconType, e.id, {}, std::move(e.image)});
  return out;
}

}  // namespace extract_test
