// Telling the kind of a file by its content, .ico and .bmp files, and making a group's icon.
#include "platform/extract/index.h"

#include <algorithm>

#include "platform/extract/entry_choice.h"
#include "platform/formats/icon_directory.h"
#include "platform/formats/refusal.h"

namespace extract::detail {
namespace {

constexpr std::uint64_t kDosHeaderSize = 64;
constexpr std::size_t kDosNewHeaderField = 0x3C;

using formats::Cause;

// The image at [offset, offset + size) of the file, at the icon size; refused when it is not wholly
// inside the file.
std::optional<Image> DecodeImageAt(Reader& reader, std::uint64_t offset, std::uint64_t size) {
  if (!Fits(reader.Size(), offset, size)) return formats::Refuse(Cause::kImageOutside, offset, size);
  WindowReader image(reader, offset, size);
  return DecodeIconImage(image, IconWidth(), IconHeight());
}

std::optional<Image> ReadIcoFile(Reader& reader, std::size_t count) {
  const std::uint64_t size = formats::kDirectoryHeaderSize + std::uint64_t(count) * formats::kFileEntrySize;
  const auto directory = ReadBlock(reader, 0, std::min(size, reader.Size()), size);
  if (!directory) return std::nullopt;
  const auto entries = formats::ParseFileDirectory(*directory);
  if (!entries) return std::nullopt;
  const formats::DirectoryEntry& chosen = (*entries)[NearestThenDeepest(*entries, IconWidth(), IconHeight())];
  return DecodeImageAt(reader, chosen.offset, chosen.size);
}

// A failed decode leaves `single` empty, and the index then counts no icons, just like that of an
// unknown file.
Index Single(std::optional<Image> image) {
  Index index;
  index.single = std::move(image);
  return index;
}

}  // namespace

// The binary search relies on `images` being sorted by id, which both parsers do last. When the
// language is missing, the first one stored is used: with id 5 held in languages 1033 and 1031, a
// request for 1041 gets 1033. The result points into the index, so it lasts only while `images` is
// unchanged.
const Index::IconImage* FindImage(const Index& index, std::uint32_t id, std::uint32_t language) {
  Index::IconImage key;
  key.id = id;
  const auto [first, last] = std::equal_range(index.images.begin(), index.images.end(), key,
                                              [](const auto& a, const auto& b) { return a.id < b.id; });
  if (first == last) return nullptr;
  const auto same = std::find_if(first, last, [&](const auto& image) { return image.language == language; });
  return same != last ? &*same : &*first;
}

namespace {

// No icons, for the reason recorded.
Index Refused(formats::Refusal why) {
  formats::RecordRefusal(why);
  return {};
}

Index ParseKind(Reader& reader) {
  const auto head = ReadBlock(reader, 0, std::min(reader.Size(), kDosHeaderSize), kDosHeaderSize);
  if (!head) return {};
  if (head->empty()) return Refused({Cause::kEmpty});
  if (head->size() < 2) return Refused({Cause::kUnknownKind});
  if ((*head)[0] == 'M' && (*head)[1] == 'Z') {
    if (head->size() < kDosHeaderSize) return Refused({Cause::kCutShort, head->size(), kDosHeaderSize});
    const std::uint32_t header_offset = LoadLE32(*head, kDosNewHeaderField);
    std::uint8_t signature[4] = {};
    if (!reader.Read(header_offset, std::span(signature, 2))) return {};
    std::optional<Index> index;
    if (signature[0] == 'N' && signature[1] == 'E') {
      index = ParseNe(reader, header_offset);
    } else if (reader.Read(header_offset, signature) && signature[0] == 'P' && signature[1] == 'E' &&
               signature[2] == 0 && signature[3] == 0) {
      index = ParsePe(reader, header_offset);
    } else {
      return Refused({Cause::kUnknownKind});
    }
    if (!index) {
      // A header the file cuts short is that, not a damaged table.
      if (formats::LastRefusal().cause != Cause::kCutShort) formats::RecordRefusal({Cause::kBadResources});
      return {};
    }
    // Groups dropped for images outside the file say so; a program without any says it has none.
    if (index->groups.empty() && formats::LastRefusal().cause == Cause::kNone) formats::RecordRefusal({Cause::kNoIcons});
    return std::move(*index);
  }
  if (const auto directory = formats::ParseDirectoryHeader(*head); directory && directory->type == formats::DirectoryType::kIcon) {
    if (directory->count == 0) return Refused({Cause::kNoImages});
    return Single(ReadIcoFile(reader, directory->count));
  }
  if ((*head)[0] == 'B' && (*head)[1] == 'M') return Single(DecodeBitmapFile(reader, IconWidth(), IconHeight()));
  formats::RecordRefusal({Cause::kUnknownKind});
  return {};
}

}  // namespace

Index Parse(Reader& reader) {
  formats::ClearRefusal();
  Index index = ParseKind(reader);
  if (index.Count() == 0) {
    index.refusal = formats::LastRefusal();
    if (index.refusal.cause == Cause::kNone) index.refusal.cause = Cause::kNoIcons;
  }
  return index;
}

gdi::HICON MakeIconAt(const Index& index, Reader& reader, std::size_t i, gdi::HINSTANCE instance) {
  if (index.single) return i == 0 ? MakeIcon(*index.single, instance) : gdi::HICON{};
  if (i >= index.groups.size()) return {};
  const Index::Group& group = index.groups[i];
  const auto directory = ReadBlock(reader, group.directory.offset, group.directory.size, kMaxGroupDirectorySize);
  if (!directory) return {};
  const auto entries = formats::ParseGroupDirectory(*directory);
  if (!entries) return {};
  const formats::DirectoryEntry& chosen = (*entries)[NearestThenDeepest(*entries, IconWidth(), IconHeight())];
  const Index::IconImage* image = FindImage(index, chosen.offset, group.language);
  if (!image) return {};
  const auto decoded = DecodeImageAt(reader, image->data.offset, image->data.size);
  return decoded ? MakeIcon(*decoded, instance) : gdi::HICON{};
}

}  // namespace extract::detail
