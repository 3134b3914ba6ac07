// Writing a bitmap as a BMP file: the description of its DIB section, its colour table and its
// pixel rows as the section holds them.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/bitmap_canvas.h"
#include "platform/byte_order.h"
#include "imaging/dib.h"
#include "imaging/exception.h"
#include "imaging/palette_table.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kMaskBytes = 12;

}  // namespace

void TBitmap::WriteBitmapFile(TStream& stream, bool with_length) {
  // 3-byte colour entries are never written back; the program reads no such files.
  if (image->core_header) throw EInvalidGraphic(text::kBitmapInvalid);
  EnsureDib();

  std::int64_t total = 0;
  std::int64_t info_size = 0;
  std::array<gdi::RGBQUAD, 256> table{};
  int colors = 0;
  gdi::DIBSECTION& dib = image->dib;
  if (image->dib_handle) {
    {
      const gdi::HDC dc = DrawingCanvas().Handle();
      const SelectedObject selected(dc, image->dib_handle);
      if (!selected) RaiseLastGraphicsError();
      colors = static_cast<int>(gdi::GetDIBColorTable(dc, 0, table));
    }
    if (dib.dsBmih.biClrUsed > 0 && dib.dsBmih.biClrUsed < static_cast<gdi::DWORD>(colors)) {
      colors = static_cast<int>(dib.dsBmih.biClrUsed);
    }
    if (colors == 0 && image->palette && !image->halftone) {
      colors = ColorTableFromPalette(image->palette, table, 255);
    }
    // Offsets and sizes count what is written, so they hold also for a colours-used field that
    // the section's table does not reach.
    const bool masks = dib.dsBmih.biBitCount > 8 && (dib.dsBmih.biCompression & 3) != 0;
    info_size = gdi::kInfoHeaderSize + (masks ? kMaskBytes : 0) + 4 * std::int64_t{colors};
    total = kFileHeaderSize + info_size + dib.dsBmih.biSizeImage;
    const std::int64_t store = std::int64_t{dib.dsBm.bmWidthBytes} * std::abs(dib.dsBm.bmHeight);
    if (dib.dsBm.bmBits == nullptr || dib.dsBmih.biSizeImage > store)
      throw EInvalidGraphic(text::kBitmapInvalid);
  }

  if (with_length) {
    std::vector<std::uint8_t> length;
    platform::AppendLE32(length, static_cast<std::uint32_t>(total));
    stream.WriteBuffer(length);
  }
  if (total == 0) return;

  DefaultColorMasks(dib);
  if (colors != 0 && dib.dsBmih.biClrUsed != static_cast<gdi::DWORD>(colors)) {
    dib.dsBmih.biClrUsed = static_cast<gdi::DWORD>(colors);
  }

  std::vector<std::uint8_t> head;
  head.reserve(static_cast<std::size_t>(kFileHeaderSize + info_size));
  head.push_back('B');
  head.push_back('M');
  platform::AppendLE32(head, static_cast<std::uint32_t>(total));
  platform::AppendLE32(head, 0);  // the two reserved fields
  platform::AppendLE32(head, static_cast<std::uint32_t>(kFileHeaderSize + info_size));
  gdi::BITMAPINFOHEADER header = dib.dsBmih;
  header.biSize = gdi::kInfoHeaderSize;
  AppendInfoHeader(head, header);
  if (dib.dsBmih.biBitCount > 8 && (dib.dsBmih.biCompression & 3) != 0) {
    for (const gdi::DWORD mask : dib.dsBitfields) platform::AppendLE32(head, mask);
  }
  for (int i = 0; i < colors; ++i) {
    const gdi::RGBQUAD& q = table[static_cast<std::size_t>(i)];
    head.insert(head.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  stream.WriteBuffer(head);
  stream.WriteBuffer(std::span(static_cast<const std::uint8_t*>(dib.dsBm.bmBits),
                               static_cast<std::size_t>(dib.dsBmih.biSizeImage)));
}

}  // namespace imaging
