// What an icon image's own header says of it, whatever its directory claims: a PNG's IHDR, or a
// DIB's fields with the height halved (it counts the AND mask's rows below the colours).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/byte_order.h"

namespace formats {

// Enough of an image for ReadImageHeader: a PNG's signature and IHDR, or a DIB's 40 fields.
constexpr std::size_t kImageHeaderPeek = 40;

struct ImageHeader {
  bool png = false;
  std::int64_t width = 0;  // above 0
  std::int64_t height = 0;
  int bit_count = 0;  // bits a pixel as stored; 0 where the header does not say
};

// Nothing when `bytes` start with neither header, or one of no pixels.
std::optional<ImageHeader> ReadImageHeader(platform::ByteSpan bytes);

}  // namespace formats
