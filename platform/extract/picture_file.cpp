// Whole pictures for making icons of several sizes: PNG and .bmp files and stored icon images,
// through the same decoders and scaler as the extractor's icons.
#include <cstdlib>
#include <utility>

#include "platform/byte_order.h"
#include "platform/extract/extract.h"
#include "platform/extract/image.h"
#include "platform/formats/bmp_file_header.h"
#include "platform/formats/dib_header.h"
#include "platform/formats/image_header.h"

namespace extract {

namespace {

bool IsBitmapFile(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// The sides a DIB header gives, the height as stored without its sign.
std::optional<std::pair<int, int>> DibSize(std::span<const std::uint8_t> head) {
  const auto header = formats::LoadDibFields(head);
  if (!header) return std::nullopt;
  const std::int64_t width = header->stored_width;
  const std::int64_t height = std::llabs(std::int64_t(header->stored_height));
  if (width <= 0 || width > kMaxPictureSide || height > 2 * std::int64_t(kMaxPictureSide)) return std::nullopt;
  return std::pair{int(width), int(height)};
}

}  // namespace

std::optional<std::pair<int, int>> PictureSize(std::span<const std::uint8_t> bytes) {
  if (IsBitmapFile(bytes))
    return bytes.size() < formats::kBmpFileHeaderSize ? std::nullopt : DibSize(bytes.subspan(formats::kBmpFileHeaderSize));
  // A PNG, or an icon image, whose height counts the AND mask below the colours.
  const auto own = formats::ReadImageHeader(bytes);
  if (!own || own->width > kMaxPictureSide || own->height > kMaxPictureSide) return std::nullopt;
  return std::pair{int(own->width), int(own->height)};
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
