// Whole pictures for making icons of several sizes: PNG and .bmp files and stored icon images,
// through the same decoders and scaler as the extractor's icons.
#include <cstdlib>
#include <utility>

#include "platform/byte_order.h"
#include "platform/extract/extract.h"
#include "platform/extract/image.h"

namespace extract {

namespace {

bool IsBitmapFile(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// The sides of a DIB header at `at`: 12-byte core headers hold 16-bit sides, the others 32-bit
// ones, the height negative for rows top-down.
std::optional<std::pair<int, int>> DibSize(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (bytes.size() < at + 12) return std::nullopt;
  const std::uint32_t header = platform::LoadLE32(bytes, at);
  if (header == 12)
    return std::pair{int(platform::LoadLE16(bytes, at + 4)), int(platform::LoadLE16(bytes, at + 6))};
  if (header < 40 || bytes.size() < at + 16) return std::nullopt;
  const std::int64_t width = platform::LoadLEI32(bytes, at + 4);
  const std::int64_t height = std::llabs(std::int64_t(platform::LoadLEI32(bytes, at + 8)));
  if (width <= 0 || width > kMaxPictureSide || height > 2 * std::int64_t(kMaxPictureSide))
    return std::nullopt;
  return std::pair{int(width), int(height)};
}

}  // namespace

std::optional<std::pair<int, int>> PictureSize(std::span<const std::uint8_t> bytes) {
  if (IsPng(bytes)) {
    // The first chunk is the header: its length (13), its type, then width and height.
    if (bytes.size() < 24 || platform::LoadBE32(bytes, 8) != 13 ||
        platform::LoadBE32(bytes, 12) != 0x49484452u)
      return std::nullopt;
    const std::uint32_t width = platform::LoadBE32(bytes, 16), height = platform::LoadBE32(bytes, 20);
    if (width == 0 || height == 0 || width > std::uint32_t(kMaxPictureSide) ||
        height > std::uint32_t(kMaxPictureSide))
      return std::nullopt;
    return std::pair{int(width), int(height)};
  }
  if (IsBitmapFile(bytes)) return DibSize(bytes, 14);
  // An icon image: its height counts the AND mask below the colours.
  auto size = DibSize(bytes, 0);
  if (size) size->second /= 2;
  return size;
}

std::optional<RgbaImage> DecodePicture(std::span<const std::uint8_t> bytes, int width, int height) {
  if ((width == 0) != (height == 0)) return std::nullopt;
  if (width != 0 && (width < 0 || height < 0 || width > kMaxScaledSide || height > kMaxScaledSide))
    return std::nullopt;
  detail::MemoryReader reader(bytes);
  std::optional<detail::Image> decoded = IsBitmapFile(bytes) ? detail::DecodeBitmapFile(reader, width, height)
                                                             : detail::DecodeIconImage(reader, width, height);
  if (!decoded || decoded->bgra.size() != 4 * decoded->mask.size()) return std::nullopt;
  // In place: a picture of 256 pixels a side is a quarter of a megabyte, and new pages cost more
  // than the swap.
  std::vector<std::uint8_t>& pixels = decoded->bgra;
  for (std::size_t p = 0; p < decoded->mask.size(); ++p) {
    std::uint8_t* px = pixels.data() + 4 * p;
    std::swap(px[0], px[2]);
    if (!decoded->alpha) px[3] = decoded->mask[p] ? 0 : 255;
  }
  return RgbaImage{decoded->width, decoded->height, std::move(pixels)};
}

}  // namespace extract
