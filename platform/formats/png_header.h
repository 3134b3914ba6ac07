// The PNG signature and the IHDR chunk that must follow it: a PNG's size and form without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/byte_order.h"

namespace formats {

constexpr std::size_t kPngSignatureSize = 8;
// The signature, IHDR's length and name, and its 13 bytes of data.
constexpr std::size_t kPngHeaderSize = 8 + 8 + 13;

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t color_type = 0;
  std::uint8_t interlace = 0;
  // Bits a pixel as stored: the depth times the channels of the colour type; 0 for an unknown type.
  int BitsPerPixel() const;
};

bool IsPng(platform::ByteSpan bytes);
// The bytes of the PNG at the start of `bytes` up to its IEND chunk's end, which a container's
// stated length may overrun; nothing when its chunks run past `bytes` before an IEND.
std::optional<std::size_t> PngLength(platform::ByteSpan bytes);

// Refused as damaged without the signature, an IHDR first, or with a side of 0 or above 2^31 - 1.
std::optional<PngHeader> ParsePngHeader(platform::ByteSpan bytes);

}  // namespace formats
