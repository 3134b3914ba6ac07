// What a stored icon image's own header says of it (a PNG's IHDR, a DIB's info or core header),
// which may differ from what the group's directory claims.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace cli {

struct ImageHeader {
  bool png = false;
  std::int64_t width = 0;
  std::int64_t height = 0;  // a DIB's colour rows: half its header's height, which counts the mask too
  int bit_count = 0;  // bits a pixel; a PNG's channels times its depth
};

// Nothing when the bytes are too short for the header they start with, or start with none.
std::optional<ImageHeader> ReadImageHeader(std::span<const std::uint8_t> bytes);

}  // namespace cli
