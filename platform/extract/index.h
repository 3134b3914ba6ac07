// What one parse learns of a file: where each icon's bytes are, so that icon i can be made later
// from its own bytes alone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/extract/extract.h"
#include "platform/extract/image.h"
#include "platform/extract/reader.h"
#include "platform/formats/refusal.h"
#include "platform/gdi/types.h"

namespace extract::detail {

// Caps on what one resource may make us read, far above what real icons need.
constexpr std::uint64_t kMaxGroupDirectorySize = 6 + 14 * 65535;
// An image read whole, as stored (icon images are decoded while they are read, whatever their size).
constexpr std::uint64_t kMaxImageSize = 16 << 20;

struct Range {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

struct Index {
  struct Group {
    Range directory;  // the group-icon resource
    std::uint32_t language = 0;
    // Its resource name: a number, or where the name's text starts inside `name_area`.
    std::uint32_t number = 0;
    std::optional<std::uint32_t> name_offset;
  };
  struct IconImage {
    std::uint32_t id = 0;  // the number group entries name it by
    std::uint32_t language = 0;
    Range data;
  };

  std::vector<Group> groups;  // of a program or library, in the order its resources are stored
  std::vector<IconImage> images;  // sorted by number; one number's languages in stored order
  std::optional<Image> single;  // the one icon of an .ico or .bmp file, already at the icon size
  // Where group names are kept: a PE resource directory (16-bit count, UTF-16 letters) or an NE
  // resource table (count byte, then the letters).
  Range name_area;
  bool utf16_names = false;
  // Why a file of no icons holds none.
  formats::Refusal refusal;

  std::size_t Count() const { return single ? 1 : groups.size(); }
};

// An empty index for a file of no known kind or one that is refused.
Index Parse(Reader& reader);
std::optional<Index> ParsePe(Reader& reader, std::uint64_t header_offset);
std::optional<Index> ParseNe(Reader& reader, std::uint64_t header_offset);

// The image a group entry names by number, in the group's language when it has one.
const Index::IconImage* FindImage(const Index& index, std::uint32_t id, std::uint32_t language);

// Icon `i` of the parsed file, read again through `reader`; zero when it cannot be made.
gdi::HICON MakeIconAt(const Index& index, Reader& reader, std::size_t i, gdi::HINSTANCE instance);

// Icon `i` as stored (see extract.h); with_bytes also reads every image and rebuilds the .ico file.
std::optional<StoredIcon> StoredIconAt(const Index& index, Reader& reader, std::size_t i, bool with_bytes);
// Every icon as StoredIconAt describes it, in order, the headers of nearby images read together.
void EveryStoredIcon(const Index& index, Reader& reader, const EachStoredIcon& use);
// The bytes of image `k` of icon `i` as stored, alone.
std::optional<std::vector<std::uint8_t>> StoredImageAt(const Index& index, Reader& reader, std::size_t i, std::size_t k);

}  // namespace extract::detail
