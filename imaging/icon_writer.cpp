#include "imaging/icon_writer.h"

#include <algorithm>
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
  std::uint8_t alpha = 0;
  for (std::size_t i = 3; i < bits.size(); i += 4) alpha |= bits[i];
  return alpha != 0;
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
  // A byte of colours holds two pixels, whose mask bits are two neighbouring bits: what of the
  // byte each pair of bits keeps. (The half byte past a row's last pixel is 0 from the read.)
  constexpr std::uint8_t kKept[4] = {0xFF, 0xF0, 0x0F, 0x00};
  const std::int64_t pairs = (width + 1) / 2;
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* mask_line = mask.data() + y * mask_row;
    std::uint8_t* color_line = colors.data() + y * color_row;
    for (std::int64_t p = 0; p < pairs; p += 4) {
      const unsigned bits = mask_line[p / 4];
      if (bits == 0) continue;  // eight opaque pixels
      for (std::int64_t k = p; k < std::min(p + 4, pairs); ++k)
        color_line[k] &= kKept[(bits >> (6 - 2 * (k % 4))) & 3u];
    }
  }
}

}  // namespace

void EncodeIconFile(TStream& stream, gdi::HICON icon) {
  gdi::ICONINFO icon_info{};
  if (!gdi::GetIconInfo(icon, icon_info)) throw EInvalidGraphic(text::kIconInvalid);
  const OwnedBitmap mask(icon_info.hbmMask);
  const OwnedBitmap color(icon_info.hbmColor);

  gdi::BITMAPINFO mask_info{};
  gdi::BITMAPINFO color_info{};
  mask_info.bmiHeader = FillDibHeader(mask.get(), kMaskColors);
  color_info.bmiHeader = FillDibHeader(color.get(), kImageColors);
  const DibSize mask_size = DibSizes(mask_info.bmiHeader);
  const DibSize color_size = DibSizes(color_info.bmiHeader);

  // The rows are read straight into their place in the file; the headers and the table the read
  // fills go in front of them afterwards.
  const std::int64_t color_at = kImageDataOffset + color_size.info_size;
  const std::int64_t mask_at = color_at + color_size.image_size;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(mask_at + mask_size.image_size));
  const std::span<std::uint8_t> color_bits = std::span(out).subspan(
      static_cast<std::size_t>(color_at), static_cast<std::size_t>(color_size.image_size));
  const std::span<std::uint8_t> mask_bits = std::span(out).subspan(
      static_cast<std::size_t>(mask_at), static_cast<std::size_t>(mask_size.image_size));
  // A failed read leaves zeros, which still make a well-formed file.
  if (const MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{})); dc) {
    ReadDibBits(dc.get(), mask.get(), mask_info, mask_bits);
    ReadDibBits(dc.get(), color.get(), color_info, color_bits);
  }

  const gdi::BITMAPINFOHEADER& header = color_info.bmiHeader;
  if (HasAlpha(color.get()) && header.biHeight == mask_info.bmiHeader.biHeight && header.biWidth == mask_info.bmiHeader.biWidth)
    ClearMaskedColors(color_bits, mask_bits, header.biWidth, header.biHeight);
  std::vector<std::uint8_t> head;
  head.reserve(static_cast<std::size_t>(color_at));
  platform::AppendLE16(head, 0);
  platform::AppendLE16(head, 1);  // an icon
  platform::AppendLE16(head, 1);  // one image
  head.push_back(static_cast<std::uint8_t>(header.biWidth));
  head.push_back(static_cast<std::uint8_t>(header.biHeight));
  head.push_back(kImageColors);
  head.push_back(0);
  platform::AppendLE16(head, 0);  // planes and bit count stay zero
  platform::AppendLE16(head, 0);
  platform::AppendLE32(
      head, static_cast<std::uint32_t>(color_size.info_size + color_size.image_size + mask_size.image_size));
  platform::AppendLE32(head, kImageDataOffset);
  AppendInfo(head, color_info, color_size.info_size);
  std::copy(head.begin(), head.end(), out.begin());
  stream.WriteBuffer(out);
}

}  // namespace imaging
