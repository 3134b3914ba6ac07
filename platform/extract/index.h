// What one parse learns of a file: where each icon's bytes are, so that icon i can be made later
// from its own bytes alone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/extract/image.h"
#include "platform/extract/reader.h"
#include "platform/gdi/types.h"

namespace extract::detail {

// Caps on what one resource may make us read, far above what real icons need.
constexpr std::uint64_t kMaxGroupDirectorySize = 6 + 14 * 65535;
constexpr std::uint64_t kMaxImageSize = 16 << 20;

struct Range {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

struct Index {
  struct Group {
    Range directory;  // the group-icon resource
    std::uint32_t language = 0;
  };
  struct IconImage {
    std::uint32_t id = 0;  // the number group entries name it by
    std::uint32_t language = 0;
    Range data;
  };

  std::vector<Group> groups;  // of a program or library, in the order its resources are stored
  std::vector<IconImage> images;  // sorted by number; one number's languages in stored order
  std::optional<Image> single;  // the one icon of an .ico or .bmp file, already at the icon size

  std::size_t Count() const { return single ? 1 : groups.size(); }
};

// An empty index for a file of no known kind or one that is refused.
Index Parse(Reader& reader);
std::optional<Index> ParsePe(Reader& reader, std::uint64_t header_offset);
std::optional<Index> ParseNe(Reader& reader, std::uint64_t header_offset);

// Icon `i` of the parsed file, read again through `reader`; zero when it cannot be made.
gdi::HICON MakeIconAt(const Index& index, Reader& reader, std::size_t i, gdi::HINSTANCE instance);

}  // namespace extract::detail
