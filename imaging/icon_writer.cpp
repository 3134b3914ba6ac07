#include "imaging/icon_writer.h"

#include <cstdint>
#include <span>
#include <vector>

#include "platform/byte_order.h"
#include "imaging/dib.h"
#include "imaging/exception.h"
#include "imaging/gdi_handles.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

constexpr int kMaskColors = 2;
constexpr int kImageColors = 16;
constexpr std::uint32_t kImageDataOffset = 6 + 16;

// The header (its height counting colour and mask rows) and `info_size - 40` bytes of table.
void AppendInfo(std::vector<std::uint8_t>& out, const gdi::BITMAPINFO& info, std::int64_t info_size) {
  gdi::BITMAPINFOHEADER header = info.bmiHeader;
  header.biHeight *= 2;
  AppendInfoHeader(out, header);
  const std::int64_t entries = (info_size - gdi::kInfoHeaderSize) / 4;
  for (std::int64_t i = 0; i < entries; ++i) {
    const gdi::RGBQUAD color = i < static_cast<std::int64_t>(info.bmiColors.size()) ? info.bmiColors[i] : gdi::RGBQUAD{};
    out.insert(out.end(), {color.rgbBlue, color.rgbGreen, color.rgbRed, color.rgbReserved});
  }
}

// Whether the colour bitmap carries per-pixel alpha, so that the device blends it when drawn.
bool HasAlpha(gdi::HBITMAP color) {
  gdi::BITMAP described{};
  if (!gdi::GetObjectA(color, described) || described.bmBitsPixel != 32) return false;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(described.bmWidthBytes) * static_cast<std::size_t>(described.bmHeight));
  gdi::GetBitmapBits(color, bits);
  for (std::size_t i = 3; i < bits.size(); i += 4)
    if (bits[i]) return true;
  return false;
}

// A blended icon written with 16 colours is drawn with AND and exclusive-or: every pixel its mask
// makes transparent must then be colour 0, or the colour under a shadow or a soft edge would be
// drawn over the background.
void ClearMaskedColors(std::span<std::uint8_t> colors, std::span<const std::uint8_t> mask, std::int64_t width,
                       std::int64_t height) {
  const std::int64_t color_row = ScanlineBytes(width, 4, 32);
  const std::int64_t mask_row = ScanlineBytes(width, 1, 32);
  if (color_row * height > static_cast<std::int64_t>(colors.size()) ||
      mask_row * height > static_cast<std::int64_t>(mask.size())) {
    return;
  }
  for (std::int64_t y = 0; y < height; ++y) {
    for (std::int64_t x = 0; x < width; ++x) {
      if (!((mask[static_cast<std::size_t>(y * mask_row + x / 8)] >> (7 - x % 8)) & 1)) continue;
      std::uint8_t& pair = colors[static_cast<std::size_t>(y * color_row + x / 2)];
      pair = static_cast<std::uint8_t>(x % 2 ? pair & 0xF0 : pair & 0x0F);
    }
  }
}

}  // namespace

void EncodeIconFile(TStream& stream, gdi::HICON icon) {
  gdi::ICONINFO icon_info{};
  if (!gdi::GetIconInfo(icon, icon_info)) throw EInvalidGraphic(text::kIconInvalid);
  const OwnedBitmap mask(icon_info.hbmMask);
  const OwnedBitmap color(icon_info.hbmColor);

  const DibSize mask_size = DibSizes(mask.get(), kMaskColors);
  const DibSize color_size = DibSizes(color.get(), kImageColors);

  gdi::BITMAPINFO mask_info{};
  gdi::BITMAPINFO color_info{};
  std::vector<std::uint8_t> mask_bits(static_cast<std::size_t>(mask_size.image_size));
  std::vector<std::uint8_t> color_bits(static_cast<std::size_t>(color_size.image_size));
  // A failed read leaves zeros, which still make a well-formed file.
  ReadDibBits(mask.get(), gdi::HPALETTE{}, kMaskColors, mask_info, mask_bits);
  ReadDibBits(color.get(), gdi::HPALETTE{}, kImageColors, color_info, color_bits);

  const gdi::BITMAPINFOHEADER& header = color_info.bmiHeader;
  if (HasAlpha(color.get()) && header.biHeight == mask_info.bmiHeader.biHeight && header.biWidth == mask_info.bmiHeader.biWidth)
    ClearMaskedColors(color_bits, mask_bits, header.biWidth, header.biHeight);
  std::vector<std::uint8_t> out;
  out.reserve(kImageDataOffset + color_size.info_size + color_bits.size() + mask_bits.size());
  platform::AppendLE16(out, 0);
  platform::AppendLE16(out, 1);  // an icon
  platform::AppendLE16(out, 1);  // one image
  out.push_back(static_cast<std::uint8_t>(header.biWidth));
  out.push_back(static_cast<std::uint8_t>(header.biHeight));
  out.push_back(kImageColors);
  out.push_back(0);
  platform::AppendLE16(out, 0);  // planes and bit count stay zero
  platform::AppendLE16(out, 0);
  platform::AppendLE32(out, static_cast<std::uint32_t>(color_size.info_size + color_size.image_size + mask_size.image_size));
  platform::AppendLE32(out, kImageDataOffset);
  AppendInfo(out, color_info, color_size.info_size);
  out.insert(out.end(), color_bits.begin(), color_bits.end());
  out.insert(out.end(), mask_bits.begin(), mask_bits.end());
  stream.WriteBuffer(out);
}

}  // namespace imaging
