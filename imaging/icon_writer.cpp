#include "imaging/icon_writer.h"

#include <cstdint>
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
