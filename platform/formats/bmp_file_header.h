// The 14 bytes before the DIB of a .bmp file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/byte_order.h"

namespace formats {

constexpr std::size_t kBmpFileHeaderSize = 14;

struct BmpFileHeader {
  std::uint32_t file_size = 0;  // as stored; writers get it wrong often enough that nothing relies on it
  std::uint32_t pixels_at = 0;  // from the start of the file
};

// Refused as not a bitmap without "BM", as cut short below 14 bytes.
std::optional<BmpFileHeader> ParseBmpFileHeader(platform::ByteSpan bytes);

}  // namespace formats
