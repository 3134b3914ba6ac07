/*
 * Tells an image's width, height and depth from its first bytes, without decoding it. The PNG
 * signature is tried first; anything else is taken as a DIB, whose leading four bytes give its
 * header's size and so pick the 12-byte or the 40-byte layout. The length is checked before the
 * fields are loaded, so input that is too short ends as nullopt.
 */
#include "cli/image_header.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/byte_order.h"

namespace cli {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, IHDR's length and name, width, height, depth and colour type.
constexpr std::size_t kPngHead = 26;
constexpr std::size_t kCoreHeader = 12;
constexpr std::size_t kInfoHeader = 40;

std::uint32_t LoadBE32(std::span<const std::uint8_t> bytes, std::size_t at) {
  platform::RequireBytes(bytes, at, 4);
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
         std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

// Depth times channels: type 6 at depth 8 gives 4 * 8 = 32. Type 3 stores one palette index a
// pixel, so its depth counts alone. An unknown type gives 0, and the caller still returns the
// header.
int PngBits(int depth, int colour_type) {
  switch (colour_type) {
    case 0:
    case 3:
      return depth;
    case 2:
      return 3 * depth;
    case 4:
      return 2 * depth;
    case 6:
      return 4 * depth;
    default:
      return 0;
  }
}

}  // namespace

std::optional<ImageHeader> ReadImageHeader(std::span<const std::uint8_t> bytes) {
  ImageHeader header;
  if (bytes.size() >= kPngSignature.size() &&
      std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
    if (bytes.size() < kPngHead) return std::nullopt;
    header.png = true;
    header.width = LoadBE32(bytes, 16);
    header.height = LoadBE32(bytes, 20);
    header.bit_count = PngBits(bytes[24], bytes[25]);
    return header;
  }
  if (bytes.size() < 4) return std::nullopt;
  const std::uint32_t size = platform::LoadLE32(bytes, 0);
  if (size == kCoreHeader && bytes.size() >= kCoreHeader) {
    header.width = platform::LoadLE16(bytes, 4);
    header.height = platform::LoadLE16(bytes, 6) / 2;
    header.bit_count = platform::LoadLE16(bytes, 10);
    return header;
  }
  if (size < kInfoHeader || bytes.size() < kInfoHeader) return std::nullopt;
  header.width = platform::LoadLEI32(bytes, 4);
  // Widened before the absolute value is taken, as the lowest 32-bit height has no positive 32-bit
  // counterpart. A top-down DIB's -64 gives 32.
  header.height = std::llabs(std::int64_t(platform::LoadLEI32(bytes, 8))) / 2;
  header.bit_count = platform::LoadLE16(bytes, 14);
  return header;
}

}  // namespace cli
