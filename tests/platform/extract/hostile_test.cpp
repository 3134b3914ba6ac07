// Hostile and malformed files: each is refused cleanly (a count of 0, or a zero handle for the icon
// it breaks), reads nothing outside its bytes (the sanitizer build sees to that) and leaks nothing.
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/extract/extract_test_support.h"
#include "tests/support/cause_printer.h"

namespace extract_test {
namespace {

// The top bit of a directory entry's second field says what its offset leads to: set, another
// table; clear, a data entry. Code here sets it when linking tables and strips it before using the
// offset.
constexpr std::uint32_t kTable = 0x80000000u;

// One group with two images, so the cases that spoil the 32x32 image still leave a good 16x16 one
// beside it. The order matters: the group becomes resource 0 and the images follow in the order
// given.
PeFile BasePe() {
  std::vector<Resource> resources = IconGroup(Name{1, {}}, {Entry{16, 16, 32, 1, SolidIconImage(16, 16, Rgb(1, 2, 3))},
                                                            Entry{32, 32, 32, 2, SolidIconImage(32, 32, Rgb(4, 5, 6))}});
  return BuildPe(resources);
}

// Offsets inside the base file: the root's first entry, the group type's name table, the
// group's language table and its data entry (the group is resource 0, its images 1 and 2).
struct PeParts {
  // Each PeParts builds its own file, so a case may patch it freely without touching another case.
  PeFile file = BasePe();
  // Turns an offset counted from the resource directory into one counted from the start of the
  // file. The builder's language_tables and data_entries need this; its data offsets are already
  // counted from the file's start.
  std::size_t At(std::size_t directory_offset) const { return file.directory + directory_offset; }
  // A table has a 16-byte header before its 8-byte entries, so entry 0 is at 16 and its offset
  // field at 20.
  std::size_t RootEntry() const { return At(16); }
  // Reads the link out of the bytes as they are now, so it follows any patch already made to the
  // root's first entry. Take this offset before changing that field.
  std::size_t GroupNames() const { return At(Read32(file.bytes, RootEntry() + 4) & ~kTable); }
  std::size_t GroupLanguages() const { return At(file.language_tables[0]); }
  std::size_t GroupData() const { return At(file.data_entries[0]); }
  // Skips the group's own data entry: image 1, the 32x32 one, is data_entries[2].
  std::size_t ImageData(std::size_t image) const { return At(file.data_entries[1 + image]); }
};

using PeBreak = std::function<void(PeParts&)>;

// The patch goes in after the file is laid out, so nothing else in the file is adjusted to match
// it and the damage stays confined to the fields the case names.
Bytes BrokenPe(const PeBreak& apply) {
  PeParts parts;
  apply(parts);
  return parts.file.bytes;
}

// Icon names whose language tables start 8 bytes apart in one run of entries, so each table holds
// almost the whole run: every table fits, but together they list far more than the directory holds.
Bytes OverlappingLanguageTables() {
  constexpr std::size_t kTables = 8;
  // Resources 0 and 1 are the group and its image. The two added below have type 10, so they count
  // as plain data and merely reserve room: resource 2 for a forged name table, resource 3 for the
  // run of entries.
  std::vector<Resource> resources = IconGroup(Name{1, {}}, {Entry{32, 32, 32, 1, SolidIconImage(8, 8, 1)}});
  // Room for a 16-byte table header and eight 8-byte entries, 80 bytes. The zero fill also leaves
  // the count of named entries at 0.
  resources.push_back({10, Name{1, {}}, 0x409, Bytes(16 + 8 * kTables, 0)});
  resources.push_back({10, Name{2, {}}, 0x409, {}});
  // A table's count fields are the target of the entry before its own entries: the image's data entry.
  const std::uint32_t data_entry = std::uint32_t(BuildPe(resources).data_entries[1]);
  // Each table claims data_entry entries, as its count fields read that value. The last one starts
  // 8 * 7 bytes into the run and needs 16 + 8 * data_entry more, which ends it exactly at the
  // run's end. The value comes from a build with this resource still empty, so it holds only while
  // the size of the data does not move the data entries.
  resources[3].data.assign(8 * (kTables - 1) + 16 + 8 * data_entry, 0);
  PeFile file = BuildPe(resources);
  Bytes& b = file.bytes;
  const std::size_t run = file.data[3];
  // Fills the whole run with the same pair, language 0x409 and the image's data entry. Table i has
  // its count fields at 8 * i + 12, which is the second half of pair i + 1, so every start 8 bytes
  // apart reads as a table.
  for (std::size_t at = run; at < run + resources[3].data.size(); at += 8) {
    Patch32(b, at, 0x409);
    Patch32(b, at + 4, data_entry);
  }
  const std::size_t names = file.data[2];
  // Offset 14 of a table header counts the entries that have numbers instead of names.
  Patch16(b, names + 14, kTables);
  for (std::size_t i = 0; i < kTables; ++i) {
    // Numbers 1 to 8, ascending and distinct, so that the names themselves give no reason to
    // refuse the file.
    Patch32(b, names + 16 + 8 * i, std::uint32_t(1 + i));
    // Links are counted from the directory, while run is counted from the file's start, hence the
    // subtraction. Name i leads to the table 8 * i bytes into the run.
    Patch32(b, names + 20 + 8 * i, kTable | std::uint32_t(run - file.directory + 8 * i));
  }
  // The icon type, the root's second entry, now names them.
  Patch32(b, file.directory + 16 + 8 + 4, kTable | std::uint32_t(names - file.directory));
  return b;
}

// The group is entries[0] and its only image entries[1]; the cases below rely on that order.
NeFile BaseNe() { return BuildNe(NeIconGroup(1, {Entry{32, 32, 32, 1, SolidIconImage(32, 32, Rgb(1, 2, 3))}})); }

// As BrokenPe does for the other format: a fresh file each time, patched after it is laid out.
Bytes BrokenNe(const std::function<void(NeFile&)>& apply) {
  NeFile file = BaseNe();
  apply(file);
  return file.bytes;
}

// The file is a 6-byte header, one 16-byte entry and the image. A change made by apply leaves the
// entry's size (at 14) and offset (at 18) as they were, whereas an image passed in is there before
// the entry is written.
Bytes BrokenIco(const std::function<void(Bytes&)>& apply, Bytes image = SolidIconImage(32, 32, Rgb(1, 2, 3))) {
  Bytes file = IcoFile({Entry{32, 32, 32, 0, std::move(image)}});
  apply(file);
  return file;
}

// Image fields, at their offsets in a one-entry .ico file (the image starts at 22).
constexpr std::size_t kImage = 22;
// Here width is the size of the field in bytes, not a picture's width. The bit depth at 14 needs
// 2, since a 4-byte write would run on into the compression field at 16.
Bytes IcoWithImageField(std::size_t field, std::uint32_t value, int width = 4) {
  return BrokenIco([=](Bytes& b) { width == 2 ? Patch16(b, kImage + field, value) : Patch32(b, kImage + field, value); });
}

// Because the directory is built around the given image, a shortened image still lies inside the
// file. The refusal then has to come from decoding the image, not from the check of its range.
Bytes IcoWithImage(Bytes image) { return BrokenIco([](Bytes&) {}, std::move(image)); }

// Only ever shortens: a keep beyond the end returns the bytes unchanged, where a bare resize would
// pad them with zeros.
Bytes Cut(Bytes bytes, std::size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// By default 54 bytes of headers and eight rows of 24 bytes, 246 in all. Depths up to 8 bits get a
// full colour table, 256 entries at 8 bits, so a case that spoils the colour count starts from a
// valid one.
Bytes BaseBmp(int width = 8, int height = 8, int bpp = 24) {
  Dib dib;
  dib.width = width;
  dib.height = height;
  dib.bpp = bpp;
  if (bpp <= 8) dib.table.assign(std::size_t(1) << bpp, 0);
  return BmpFile(dib);
}

// The field is counted from the start of the file, unlike in IcoWithImageField. The information
// header starts at 14, so its width is at 18 here and at 4 there.
Bytes BrokenBmp(std::size_t field, std::uint32_t value, int width = 4) {
  Bytes b = BaseBmp();
  width == 2 ? Patch16(b, field, value) : Patch32(b, field, value);
  return b;
}

// A PNG with a valid header chunk that asks for a large image and no image data.
Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  // Any small PNG will do, since only its signature and header chunk are kept: 8 + 4 + 4 + 13 + 4
  // = 33 bytes.
  Bytes png = SolidPng(1, 1, 0xFF000000u);
  // IHDR's width and height follow the signature (8), the chunk length (4) and its type (4).
  Bytes out(png.begin(), png.begin() + 33);
  // PNG numbers are big-endian, so i = 0 stores the top byte, shifted down by 24.
  for (int i = 0; i < 4; ++i) {
    out[16 + i] = std::uint8_t(width >> (24 - 8 * i));
    out[20 + i] = std::uint8_t(height >> (24 - 8 * i));
  }
  // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, but not its
  // length. It must be computed after the new size is stored, or the header would be refused as
  // damaged before its size was looked at.
  const std::uint32_t crc = std::uint32_t(crc32(0, out.data() + 12, 17));
  for (int i = 0; i < 4; ++i) out[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
  // The closing chunk: length 0, its type, and the checksum that is the same in every PNG.
  const Bytes end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  Append(out, end);
  return out;
}

// Changing some bits with an exclusive or guarantees a different byte whatever was there. The
// checked at() throws if the offset lies outside the file, so a case cannot miss its target
// quietly.
Bytes FlipByte(Bytes bytes, std::size_t at) {
  bytes.at(at) ^= 0x55;
  return bytes;
}

using formats::Cause;

// A broken file and the check that must refuse it (kNone: the icon is refused without a check of
// its own, as for a group naming an image the file does not hold).
struct RefusedFile {
  // Also the suffix of the test's name, so it must be unique within its suite and made of
  // characters a test name allows.
  const char* name;
  Cause cause;
  // A function and not the bytes, so that each file is built when its test runs and not while the
  // suites are being registered.
  std::function<Bytes()> make;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of the object's raw
// bytes.
void PrintTo(const RefusedFile& c, std::ostream* out) { *out << c.name; }

// For damage that leaves no icon to count. The same parameter type serves RefusedIconTest, where
// counting succeeds and making the icon fails.
class RefusedFileTest : public ::testing::TestWithParam<RefusedFile> {};

// The refusal is read from the file object itself, after Count. Live objects are compared while
// that object still exists, so neither it nor the failed Extract may be holding any.
TEST_P(RefusedFileTest, CountsNoIcons) {
  const std::size_t live = gdi::testing::LiveObjects();
  const Bytes bytes = GetParam().make();
  const ExactBytes exact(bytes);
  const extract::MemoryFile file(exact.span());
  EXPECT_EQ(file.Count(), 0u);
  EXPECT_EQ(file.Refusal().cause, GetParam().cause) << formats::Describe(file.Refusal());
  EXPECT_FALSE(file.Extract(0));
  EXPECT_EQ(gdi::testing::LiveObjects(), live);
}

// Offsets from header are those of the PE header: the section count at 6 and the optional header's
// size at 20. In the optional header, 92 counts the data directories and 112 is the resource
// entry, the third of them (96 + 2 * 8), so a count of 2 leaves it out. In a section header, 12 is
// the address in memory and 20 the position in the file. In a data entry, 0 is the address and 4
// the size.
INSTANTIATE_TEST_SUITE_P(
    Pe, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"HeaderOffsetOutside", Cause::kCutShort, [] { return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, 0x3C, 0xFFFFFFF0); }); }},
        RefusedFile{"HeaderCutShort", Cause::kCutShort, [] { return Cut(BasePe().bytes, 0x40 + 12); }},
        RefusedFile{"OptionalHeaderPastTheFile", Cause::kCutShort,
                    [] { return BrokenPe([](PeParts& p) { Patch16(p.file.bytes, p.file.header + 20, 0xFFFF); }); }},
        RefusedFile{"OptionalHeaderTooSmall", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch16(p.file.bytes, p.file.header + 20, 100); }); }},
        RefusedFile{"SectionsOverlap", Cause::kBadResources, [] {
                      // Moves the first section's address to 0x100 below the resource directory,
                      // so that its range runs into the resource section.
                      return BrokenPe([](PeParts& p) {
                        Patch32(p.file.bytes, p.file.sections + 12, p.file.directory_address - 0x100);
                      });
                    }},
        RefusedFile{"MoreDataEntriesThanTheDirectoryHolds", Cause::kBadResources, [] { return HostilePe(0, 2000, true); }},
        RefusedFile{"UnknownOptionalHeader", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch16(p.file.bytes, p.file.optional_header, 0x107); }); }},
        RefusedFile{"TooFewDataDirectories", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.file.optional_header + 92, 2); }); }},
        RefusedFile{"SectionTablePastTheFile", Cause::kCutShort,
                    [] { return BrokenPe([](PeParts& p) { Patch16(p.file.bytes, p.file.header + 6, 0xFFFF); }); }},
        RefusedFile{"ResourcesInNoSection", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.file.optional_header + 112, 0x900000); }); }},
        RefusedFile{"ResourceSectionPastTheFile", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.file.resource_section + 20, 0x7FFFFFF0); }); }},
        RefusedFile{"ResourceSectionCutShort", Cause::kBadResources, [] { return Cut(BasePe().bytes, BasePe().directory + 40); }},
        RefusedFile{"MoreRootEntriesThanFitTheSection", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch16(p.file.bytes, p.At(14), 0xFFFF); }); }},
        RefusedFile{"MoreNamedEntriesThanFitTheSection", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch16(p.file.bytes, p.GroupNames() + 12, 0x2000); }); }},
        RefusedFile{"TypeTableOutsideTheSection", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.RootEntry() + 4, kTable | 0x7FFFFFF0); }); }},
        RefusedFile{"NameLevelLoopsToTheRoot", Cause::kBadResources,
                    [] { return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.GroupNames() + 20, kTable | 0); }); }},
        RefusedFile{"NameLevelLoopsToItself", Cause::kBadResources, [] {
                      // The name's link leads back to the table it stands in; following it without
                      // a check on depth would never end.
                      return BrokenPe([](PeParts& p) {
                        Patch32(p.file.bytes, p.GroupNames() + 20, kTable | std::uint32_t(p.GroupNames() - p.file.directory));
                      });
                    }},
        RefusedFile{"LanguageLevelHoldsATable", Cause::kBadResources, [] {
                      // A valid table, but one level too deep: the language level may only hold
                      // data. The offset already counts from the directory, so it needs no
                      // subtraction.
                      return BrokenPe([](PeParts& p) {
                        Patch32(p.file.bytes, p.GroupLanguages() + 20, kTable | std::uint32_t(p.file.language_tables[1]));
                      });
                    }},
        RefusedFile{"NameLevelHoldsData", Cause::kBadResources, [] {
                      // The reverse case: with the top bit left clear, a name leads straight to
                      // data and skips the language level.
                      return BrokenPe([](PeParts& p) {
                        Patch32(p.file.bytes, p.GroupNames() + 20, std::uint32_t(p.file.data_entries[0]));
                      });
                    }},
        RefusedFile{"TwoGroupsShareALanguageTable", Cause::kBadResources, [] {
                      // The second group lists image 1 again and adds only its own directory, so
                      // the file needs no further image.
                      std::vector<Resource> resources = IconGroup(Name{1, {}}, {Entry{32, 32, 32, 1, SolidIconImage(8, 8, 1)}});
                      resources.push_back({kGroupIconType, Name{2, {}}, 0x409, GroupDirectory({Entry{32, 32, 32, 1, {}}})});
                      PeFile file = BuildPe(resources);
                      const std::size_t names = file.directory + file.type_tables_at;
                      // The offset fields of entries 0 and 1 are at 16 + 4 and 16 + 8 + 4. Copying
                      // one to the other gives both groups the same language table, which is valid
                      // for either alone.
                      Patch32(file.bytes, names + 28, Read32(file.bytes, names + 20));
                      return file.bytes;
                    }},
        RefusedFile{"LanguageTablesOverlap", Cause::kBadResources, OverlappingLanguageTables},
        RefusedFile{"DataEntryOutsideTheSection", Cause::kBadResources, [] {
                      return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.GroupLanguages() + 20, 0x7FFFFFF8); });
                    }},
        RefusedFile{"DataAddressAndSizeOverflow", Cause::kImageOutside, [] {
                      // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, so an end computed that way
                      // would seem to lie inside the section.
                      return BrokenPe([](PeParts& p) {
                        Patch32(p.file.bytes, p.GroupData(), 0xFFFFFFF0);
                        Patch32(p.file.bytes, p.GroupData() + 4, 0x20);
                      });
                    }},
        RefusedFile{"DataSizePastTheSection", Cause::kImageOutside,
                    [] { return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.GroupData() + 4, 0x7FFFFFFF); }); }},
        RefusedFile{"MzWithoutNewHeader", Cause::kUnknownKind, [] { return BrokenPe([](PeParts& p) { p.file.bytes[0x40] = 'X'; }); }},
        RefusedFile{"MzOnly", Cause::kCutShort, [] { return Bytes{'M', 'Z'}; }}),
    [](const auto& info) { return info.param.name; });

// In the NE header, 0x24 holds the start of the resource table and 0x26 that of the table after
// it. The resource table opens with the alignment shift; the first type's count is 4 bytes in. A
// resource's entry has its position at 0 and its length at 2, both in units of that shift: with a
// shift of 4, 0xFFFF stands for 1,048,560 bytes.
INSTANTIATE_TEST_SUITE_P(
    Ne, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"ResourceTablePastTheFile", Cause::kBadResources,
                    [] { return BrokenNe([](NeFile& f) { Patch16(f.bytes, f.header + 0x24, 0xFFF0); }); }},
        RefusedFile{"AlignmentShiftTooLarge", Cause::kBadResources, [] { return BrokenNe([](NeFile& f) { Patch16(f.bytes, f.table, 40); }); }},
        RefusedFile{"MoreResourcesThanFitTheTable", Cause::kBadResources,
                    [] { return BrokenNe([](NeFile& f) { Patch16(f.bytes, f.table + 4, 0xFFFF); }); }},
        RefusedFile{"TableWithoutEnd", Cause::kBadResources, [] {
                      // Moves the table's end to just after its first resource: 2 bytes of shift,
                      // 8 for the type and 12 for the resource. The zero type that should close
                      // the list then lies outside.
                      return BrokenNe([](NeFile& f) {
                        Patch16(f.bytes, f.header + 0x26, std::uint32_t(f.table - f.header + 2 + 8 + 12));
                      });
                    }},
        RefusedFile{"ResourcePastTheFile", Cause::kImageOutside,
                    [] { return BrokenNe([](NeFile& f) { Patch16(f.bytes, f.entries[0], 0xFFFF); }); }},
        RefusedFile{"ResourceLengthPastTheFile", Cause::kImageOutside,
                    [] { return BrokenNe([](NeFile& f) { Patch16(f.bytes, f.entries[0] + 2, 0xFFFF); }); }}),
    [](const auto& info) { return info.param.name; });

// Directory cases patch offsets in the file; IcoWithImageField counts from the image's header. An
// icon's stored height covers colours and mask together, so it is twice the visible one: the limit
// is tested with 2 * 32769, and 63 cannot be halved. At 32x32 the colours take 4096 bytes and the
// mask 128, so the mask case keeps half of the mask.
INSTANTIATE_TEST_SUITE_P(
    Ico, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"NoEntries", Cause::kNoImages, [] { return BrokenIco([](Bytes& b) { Patch16(b, 4, 0); }); }},
        RefusedFile{"CursorType", Cause::kUnknownKind, [] { return BrokenIco([](Bytes& b) { Patch16(b, 2, 2); }); }},
        RefusedFile{"ReservedNotZero", Cause::kUnknownKind, [] { return BrokenIco([](Bytes& b) { Patch16(b, 0, 1); }); }},
        RefusedFile{"DirectoryPastTheFile", Cause::kCutShort, [] { return BrokenIco([](Bytes& b) { Patch16(b, 4, 0xFFFF); }); }},
        RefusedFile{"ImageOffsetPastTheFile", Cause::kImageOutside, [] { return BrokenIco([](Bytes& b) { Patch32(b, 18, 0x7FFFFFFF); }); }},
        RefusedFile{"ImageOffsetAndSizeOverflow", Cause::kImageOutside, [] {
                      // The sum wraps to 0x10, which would pass as an end inside the file.
                      return BrokenIco([](Bytes& b) {
                        Patch32(b, 14, 0x20);
                        Patch32(b, 18, 0xFFFFFFF0);
                      });
                    }},
        RefusedFile{"ImageSizePastTheFile", Cause::kImageOutside, [] { return BrokenIco([](Bytes& b) { Patch32(b, 14, 0xFFFFFF00); }); }},
        RefusedFile{"HeaderSizeZero", Cause::kHeaderSize, [] { return IcoWithImageField(0, 0); }},
        // Core fields read from an information header: a height of 0.
        RefusedFile{"CoreHeaderSizeOverAnInfoHeader", Cause::kNoPixels, [] { return IcoWithImageField(0, 12); }},
        RefusedFile{"HeaderSizeOverlapsTheRows", Cause::kCutShort, [] { return IcoWithImageField(0, 124); }},
        RefusedFile{"WidthZero", Cause::kNoPixels, [] { return IcoWithImageField(4, 0); }},
        RefusedFile{"WidthAboveTheLimit", Cause::kTooLarge, [] { return IcoWithImageField(4, 32769); }},
        RefusedFile{"NegativeWidth", Cause::kNoPixels, [] { return IcoWithImageField(4, 0xFFFFFFE0); }},
        RefusedFile{"HeightAboveTheLimit", Cause::kTooLarge, [] { return IcoWithImageField(8, 2 * 32769); }},
        RefusedFile{"NegativeHeight", Cause::kNoPixels, [] { return IcoWithImageField(8, std::uint32_t(-64)); }},
        RefusedFile{"OddHeight", Cause::kOddIconHeight, [] { return IcoWithImageField(8, 63); }},
        RefusedFile{"UnknownDepth", Cause::kBitDepth, [] { return IcoWithImageField(14, 7, 2); }},
        RefusedFile{"RunLengthCompression", Cause::kCompression, [] { return IcoWithImageField(16, 1); }},
        RefusedFile{"BitFieldsAt24Bits", Cause::kCompression, [] {
                      // Compression 3, bit fields, is set on an image that is otherwise valid at
                      // 24 bits, so this pairing alone can be at fault.
                      Dib dib;
                      dib.bpp = 24;
                      return BrokenIco([](Bytes& b) { Patch32(b, kImage + 16, 3); }, IconImage(dib));
                    }},
        RefusedFile{"ColourCountAboveTheLimit", Cause::kColorTable, [] {
                      // Eight bits can index 256 colours; 257 is the first count beyond that.
                      Dib dib;
                      dib.bpp = 8;
                      dib.table.assign(256, 0);
                      return BrokenIco([](Bytes& b) { Patch32(b, kImage + 32, 257); }, IconImage(dib));
                    }},
        RefusedFile{"ColourTablePastTheImage", Cause::kColorTable, [] {
                      // The table holds two colours, while the header claims 200.
                      Dib dib;
                      dib.bpp = 1;
                      dib.table = {0, 0xFFFFFF};
                      return BrokenIco([](Bytes& b) { Patch32(b, kImage + 32, 200); }, IconImage(dib));
                    }},
        RefusedFile{"ColourRowsCutShort", Cause::kCutShort, [] { return IcoWithImage(Cut(SolidIconImage(32, 32, 1), 40 + 32 * 32 * 2)); }},
        RefusedFile{"MaskRowsCutShort", Cause::kCutShort, [] { return IcoWithImage(Cut(SolidIconImage(32, 32, 1), 40 + 32 * 32 * 4 + 64)); }},
        RefusedFile{"PngCutShort", Cause::kBadPng, [] {
                      // The last 20 bytes are the 12-byte closing chunk, the checksum of the chunk
                      // before it and the final 4 bytes of that chunk's data.
                      const Bytes png = SolidPng(32, 32, 0xFF112233u);
                      return IcoWithImage(Cut(png, png.size() - 20));
                    }},
        RefusedFile{"PngHeaderCrcWrong", Cause::kBadPng, [] { return IcoWithImage(FlipByte(SolidPng(32, 32, 0xFF112233u), 30)); }},
        RefusedFile{"PngImageDataDamaged", Cause::kBadPng, [] {
                      // The length stays right and only one byte changes: 20 from the end is past
                      // the closing chunk and a checksum, inside the data of the chunk before
                      // them.
                      const Bytes png = SolidPng(32, 32, 0xFF112233u);
                      return IcoWithImage(FlipByte(png, png.size() - 20));
                    }},
        RefusedFile{"PngAboveTheLimit", Cause::kTooLarge, [] { return IcoWithImage(PngHeaderOnly(32769, 1)); }},
        RefusedFile{"PngAsksForAHugeImage", Cause::kTooLarge, [] { return IcoWithImage(PngHeaderOnly(40000, 40000)); }},
        // A few bytes claiming a billion pixels are refused from the header, before any is read.
        RefusedFile{"PngOverThePixelBudget", Cause::kPixelBudget, [] { return IcoWithImage(PngHeaderOnly(32768, 32768)); }},
        RefusedFile{"DibOverThePixelBudget", Cause::kPixelBudget, [] {
                      // Both sides are within the limit of 32768, so only their product, 32768 *
                      // 2049 = 67,141,632 pixels, can cause the refusal. The height is doubled for
                      // the mask.
                      return BrokenIco([](Bytes& b) {
                        Patch32(b, kImage + 4, 32768);
                        Patch32(b, kImage + 8, 2 * 2049);
                      });
                    }},
        RefusedFile{"PngWithoutImageData", Cause::kBadPng, [] { return IcoWithImage(PngHeaderOnly(32, 32)); }}),
    [](const auto& info) { return info.param.name; });

// Offsets count from the start of the file: the start of the pixels at 10, the header's size at
// 14, width at 18, height at 22, planes at 26, depth at 28, compression at 30 and colour count at
// 46. A negative height means rows stored top first, so its magnitude is what meets the limit;
// 0x80000000 has no positive counterpart in 32 bits. PixelsCutShort keeps 245 of the 246 bytes.
INSTANTIATE_TEST_SUITE_P(
    Bmp, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"InfoHeaderSizeZero", Cause::kHeaderSize, [] { return BrokenBmp(14, 0); }},
        RefusedFile{"InfoHeaderSizeUnknown", Cause::kHeaderSize, [] { return BrokenBmp(14, 1000); }},
        RefusedFile{"PixelsPastTheFile", Cause::kCutShort, [] { return BrokenBmp(10, 0x7FFFFFFF); }},
        RefusedFile{"PixelsInsideTheHeader", Cause::kPixelsInHeader, [] { return BrokenBmp(10, 20); }},
        RefusedFile{"PixelsCutShort", Cause::kCutShort, [] { return Cut(BaseBmp(), 54 + 8 * 24 - 1); }},
        RefusedFile{"WidthAboveTheLimit", Cause::kTooLarge, [] { return BrokenBmp(18, 32769); }},
        RefusedFile{"HeightAboveTheLimit", Cause::kTooLarge, [] { return BrokenBmp(22, std::uint32_t(-32769)); }},
        RefusedFile{"OverThePixelBudget", Cause::kPixelBudget, [] {
                      // A bitmap has no mask, so unlike the icon case its height is not doubled.
                      Bytes b = BrokenBmp(18, 32768);
                      Patch32(b, 22, 2049);
                      return b;
                    }},
        RefusedFile{"HeightZero", Cause::kNoPixels, [] { return BrokenBmp(22, 0); }},
        RefusedFile{"HeightMostNegative", Cause::kTooLarge, [] { return BrokenBmp(22, 0x80000000u); }},
        RefusedFile{"TwoPlanes", Cause::kPlanes, [] { return BrokenBmp(26, 2, 2); }},
        RefusedFile{"UnknownDepth", Cause::kBitDepth, [] { return BrokenBmp(28, 3, 2); }},
        RefusedFile{"RunLengthAt24Bits", Cause::kCompression, [] { return BrokenBmp(30, 1); }},
        RefusedFile{"Rle4At8Bits", Cause::kCompression, [] {
                      // Compression 2 is the run-length form for 4-bit pixels, set here on an
                      // 8-bit image.
                      Bytes b = BaseBmp(8, 8, 8);
                      Patch32(b, 30, 2);
                      return b;
                    }},
        RefusedFile{"ColourCountAboveTheLimit", Cause::kColorTable, [] {
                      Bytes b = BaseBmp(8, 8, 8);
                      Patch32(b, 46, 300);
                      return b;
                    }},
        RefusedFile{"SignatureOnly", Cause::kCutShort, [] { return Bytes{'B', 'M'}; }}),
    [](const auto& info) { return info.param.name; });

// Two bytes are needed to tell a kind: a lone 'M' is unknown, while "MZ" and "BM" above are
// recognised and then found too short.
INSTANTIATE_TEST_SUITE_P(
    Other, RefusedFileTest,
    ::testing::Values(RefusedFile{"Empty", Cause::kEmpty, [] { return Bytes{}; }}, RefusedFile{"OneByte", Cause::kUnknownKind, [] { return Bytes{'M'}; }},
                      RefusedFile{"Text", Cause::kUnknownKind, [] {
                        const std::string text = "This is not an icon file, only some text.\n";
                        return Bytes(text.begin(), text.end());
                      }}),
    [](const auto& info) { return info.param.name; });

// Files whose icons are counted, but where icon 0 cannot be made.
class RefusedIconTest : public ::testing::TestWithParam<RefusedFile> {};

// The count must be 1, so a change that rejects the whole file early fails here too. The refusal
// is cleared after counting because LastRefusal would otherwise still show an older one, and the
// cases expecting kNone could not tell.
TEST_P(RefusedIconTest, GivesNoHandle) {
  const std::size_t live = gdi::testing::LiveObjects();
  const Bytes bytes = GetParam().make();
  const ExactBytes exact(bytes);
  const extract::MemoryFile file(exact.span());
  EXPECT_EQ(file.Count(), 1u);
  formats::ClearRefusal();
  EXPECT_FALSE(file.Extract(0));
  EXPECT_EQ(formats::LastRefusal().cause, GetParam().cause) << formats::Describe(formats::LastRefusal());
  EXPECT_EQ(gdi::testing::LiveObjects(), live);
}

// Replaces the group's directory bytes, keeping its size.
PeBreak GroupDirectoryField(std::size_t at, std::uint32_t value) {
  // Captures by copy because the patch runs later, inside BrokenPe, when the arguments are gone.
  // It writes 16 bits, the size of the header fields and image numbers it is used for.
  return [=](PeParts& p) { Patch16(p.file.bytes, p.file.data[0] + at, value); };
}

// A group directory is a 6-byte header and 14-byte entries with the image number at 12, so 6 + 14
// + 12 is the number of the second, 32x32 image. Fifty entries would need 706 bytes where two take
// 34. The 16x16 image stays intact throughout, so these cases also fix that a broken choice gives
// no handle instead of falling back to the other size.
INSTANTIATE_TEST_SUITE_P(
    Groups, RefusedIconTest,
    ::testing::Values(
        RefusedFile{"GroupDirectoryWrongType", Cause::kUnknownKind, [] { return BrokenPe(GroupDirectoryField(2, 2)); }},
        RefusedFile{"GroupDirectoryEmpty", Cause::kNoImages, [] { return BrokenPe(GroupDirectoryField(4, 0)); }},
        RefusedFile{"GroupDirectoryCutShort", Cause::kCutShort, [] { return BrokenPe(GroupDirectoryField(4, 50)); }},
        RefusedFile{"MissingImageNumber", Cause::kNone, [] { return BrokenPe(GroupDirectoryField(6 + 14 + 12, 99)); }},
        RefusedFile{"ImageDataPastTheFile", Cause::kNone, [] {
                      return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.ImageData(1) + 4, 0x7FFFFFFF); });
                    }},
        RefusedFile{"ImageRefused", Cause::kCutShort, [] {
                      // A width of 5000 in the 32x32 image's header asks for far longer rows than
                      // its data holds.
                      return BrokenPe([](PeParts& p) { Patch32(p.file.bytes, p.file.data[2] + 4, 5000); });
                    }},
        RefusedFile{"NeMissingImageNumber", Cause::kNone,
                    [] { return BrokenNe([](NeFile& f) { Patch16(f.bytes, f.entries[1] + 6, 0x8000 | 77); }); }},
        RefusedFile{"NeGroupDirectoryReservedSet", Cause::kUnknownKind, [] {
                      // An NE resource's position is the low 16 bits of its entry, in units of 16
                      // bytes, so shifting by 4 gives its place in the file. That shift must agree
                      // with the one BuildNe writes. The value lands in the group directory's
                      // reserved field.
                      return BrokenNe([](NeFile& f) { Patch16(f.bytes, std::size_t(Read32(f.bytes, f.entries[0]) & 0xFFFF) << 4, 1); });
                    }}),
    [](const auto& info) { return info.param.name; });

// One file of each of three kinds. Index 1 is the first past the end, and 0xFFFFFFFF would wrap to
// 0 if anything added one to it.
TEST(HostileTest, IndexesPastTheCountGiveNoHandle) {
  const std::size_t live = gdi::testing::LiveObjects();
  for (const Bytes& bytes : {BasePe().bytes, IcoWithImage(SolidIconImage(8, 8, 1)), BaseBmp()}) {
    const ExactBytes exact(bytes);
    const extract::MemoryFile file(exact.span());
    ASSERT_EQ(file.Count(), 1u);
    EXPECT_FALSE(file.Extract(1));
    EXPECT_FALSE(file.Extract(0xFFFFFFFFu));
  }
  EXPECT_EQ(gdi::testing::LiveObjects(), live);
}

// The section lookup must find the resources wherever the table lists them, among thousands.
TEST(HostileTest, ManySectionsAndLanguagesStillGiveTheIcon) {
  const std::size_t live = gdi::testing::LiveObjects();
  // The section count is a 16-bit field, so 65534 comes close to the most it can express; {0, 1}
  // is the plain case. The count must stay 1 throughout: further languages add no icons.
  for (const auto& [sections, languages] : {std::pair<std::size_t, std::size_t>{3000, 1000}, {0, 1}, {65534, 2}}) {
    SCOPED_TRACE(sections);
    const Bytes bytes = HostilePe(sections, languages, false);
    const ExactBytes exact(bytes);
    const extract::MemoryFile file(exact.span());
    ASSERT_EQ(file.Count(), 1u);
    // Owned within the loop, so the icon is destroyed before live objects are compared at the end.
    const IconOwner icon(file.Extract(0));
    ASSERT_TRUE(icon.get());
    EXPECT_GT(ReadIcon(icon.get()).width, 0);
  }
  EXPECT_EQ(gdi::testing::LiveObjects(), live);
}

// Reading stops once the rows are read: a file that goes on far past them, even one cut short
// there, gives its image.
TEST(HostileTest, PngIsInflatedOnlyAsFarAsItsRows) {
  const std::size_t live = gdi::testing::LiveObjects();
  // The first file is complete and the second is cut at 20000, so success must not depend on
  // reaching the end of the PNG.
  const Bytes whole = OverlongPng(32, 0xFF2040C0u, 1 << 20);
  const Bytes cut = OverlongPng(32, 0xFF2040C0u, 32u << 20, 20000);
  for (const Bytes* png : {&whole, &cut}) {
    const Bytes bytes = IcoWithImage(*png);
    const ExactBytes exact(bytes);
    const extract::MemoryFile file(exact.span());
    ASSERT_EQ(file.Count(), 1u);
    const IconOwner icon(file.Extract(0));
    ASSERT_TRUE(icon.get());
    const IconPixels pixels = ReadIcon(icon.get());
    EXPECT_EQ(pixels.width, 32);
    // The last pixel of the last row, so it shows that the rows were read to their end. Alpha is
    // masked off; only the colour is compared.
    EXPECT_EQ(pixels.At(31, 31) & 0xFFFFFF, 0x2040C0u);
  }
  EXPECT_EQ(gdi::testing::LiveObjects(), live);
}

}  // namespace
}  // namespace extract_test
