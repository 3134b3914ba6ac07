/*
 * Builds a new DIB section from an existing image in three steps: a header and colour table are
 * derived from the source, the section is created, and the pixels are moved. Pixels are copied as
 * raw bytes when both sections have the same layout, and otherwise drawn over a white background.
 * The source is first released from any canvas, because both reading its colour table and drawing
 * from it select it into a temporary context.
 */
#include "imaging/bitmap_copy.h"

#include <algorithm>
#include <cstring>

#include "imaging/bitmap_canvas.h"
#include "imaging/exception.h"
#include "imaging/palette_table.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

// The bit count of the copy: the header's, else the bitmap description's, else the screen's.
int CopyDepth(const gdi::DIBSECTION& dib) {
  if (dib.dsBmih.biBitCount != 0) return dib.dsBmih.biBitCount;
  const int described = dib.dsBm.bmPlanes * dib.dsBm.bmBitsPixel;
  return described != 0 ? described : 32;
}

// The colour table of the source: a DIB section's own, a palette's, or black and white.
int SourceTable(gdi::HBITMAP source, bool is_section, gdi::HPALETTE palette, int depth,
                gdi::BITMAPINFO& info) {
  // A colour table can be read only through a context that has the section selected. The result is
  // the number of entries read.
  if (is_section) {
    const MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
    if (!dc) RaiseLastGraphicsError();
    const SelectedObject selected(dc.get(), source);
    if (!selected) RaiseLastGraphicsError();
    return static_cast<int>(gdi::GetDIBColorTable(dc.get(), 0, info.bmiColors));
  }
  if (palette) return ColorTableFromPalette(palette, info.bmiColors, (1 << depth) - 1);
  // Without a palette, a monochrome bitmap gets index 0 as black and index 1 as white.
  if (depth == 1) {
    info.bmiColors[0] = {0, 0, 0, 0};
    info.bmiColors[1] = {255, 255, 255, 0};
    return 2;
  }
  return 0;
}

}  // namespace

ImageCopy DuplicateImage(const TBitmapImage& image, int width, int height, gdi::HPALETTE palette) {
  // The drawing handle wins when both exist. If it is a separate device-dependent bitmap,
  // is_section is false and the pixels are drawn, not copied as bytes.
  const gdi::HBITMAP source = image.handle ? image.handle : image.dib_handle;
  const bool is_section = source && source == image.dib_handle && image.dib.dsBm.bmBits != nullptr;
  ReleaseCanvasesOf(source);

  const gdi::BITMAPINFOHEADER& old = image.dib.dsBmih;
  const int depth = CopyDepth(image.dib);
  gdi::BITMAPINFO info{};
  gdi::BITMAPINFOHEADER& header = info.bmiHeader;
  header.biSize = gdi::kInfoHeaderSize;
  header.biWidth = width;
  // A negative height marks top-down rows and is carried over: an old height of -20 and a new one
  // of 10 give -10.
  header.biHeight = old.biHeight < 0 ? -height : height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<gdi::WORD>(depth);
  header.biXPelsPerMeter = old.biXPelsPerMeter;
  header.biYPelsPerMeter = old.biYPelsPerMeter;
  // Masks have a meaning only at 16 and 32 bits, so other depths drop the compression value.
  const bool bitfields = old.biCompression == gdi::BI_BITFIELDS && (depth == 16 || depth == 32);
  if (bitfields) {
    header.biCompression = gdi::BI_BITFIELDS;
    for (int i = 0; i < 3; ++i) {
      const gdi::DWORD mask = image.dib.dsBitfields[static_cast<std::size_t>(i)];
      // The mask is laid into the colour entry lowest byte first: 0xF800 becomes 0x00, 0xF8, 0x00,
      // 0x00.
      info.bmiColors[static_cast<std::size_t>(i)] = {
          static_cast<gdi::BYTE>(mask), static_cast<gdi::BYTE>(mask >> 8), static_cast<gdi::BYTE>(mask >> 16),
          static_cast<gdi::BYTE>(mask >> 24)};
    }
  } else if (depth <= 8) {
    header.biClrUsed = static_cast<gdi::DWORD>(SourceTable(source, is_section, palette, depth, info));
  }
  // No more colours can be important than the table holds: 16 with a table of 2 becomes 2, and an
  // image without a table gets 0.
  header.biClrImportant = std::min(old.biClrImportant, header.biClrUsed);

  gdi::BYTE* bits = nullptr;
  ImageCopy copy;
  copy.handle.reset(gdi::CreateDIBSection(gdi::HDC{}, info, gdi::DIB_RGB_COLORS, &bits));
  if (!copy.handle || bits == nullptr) RaiseLastGraphicsError();
  gdi::GetObjectA(copy.handle.get(), copy.dib);

  gdi::DIBSECTION from{};
  // Only a section fills the whole record. Equal width, height and depth also mean equal row
  // lengths, so the rows line up byte for byte and colour indices pass unchanged.
  const bool same_layout = is_section && gdi::GetObjectA(source, from) == gdi::kDibSectionRecordSize &&
                           from.dsBm.bmWidth == copy.dib.dsBm.bmWidth &&
                           from.dsBm.bmHeight == copy.dib.dsBm.bmHeight &&
                           from.dsBm.bmBitsPixel == copy.dib.dsBm.bmBitsPixel && from.dsBm.bmBits != nullptr;
  if (same_layout) {
    // The smaller size keeps the copy inside both buffers.
    const std::size_t bytes = std::min(from.dsBmih.biSizeImage, copy.dib.dsBmih.biSizeImage);
    std::memcpy(bits, from.dsBm.bmBits, bytes);
  } else {
    const MemoryDC to(gdi::CreateCompatibleDC(gdi::HDC{}));
    const MemoryDC source_dc(gdi::CreateCompatibleDC(gdi::HDC{}));
    if (!to || !source_dc) RaiseLastGraphicsError();
    const SelectedObject into(to.get(), copy.handle.get());
    // White goes down first because the blit covers only the shared area: from 10 x 10 to 20 x 5
    // it fills 10 x 5, and the right 10 columns stay white.
    gdi::FillRect(to.get(), gdi::RECT{0, 0, width, height},
                  gdi::handle_cast<gdi::HBRUSH>(gdi::GetStockObject(gdi::WHITE_BRUSH)));
    gdi::BITMAP described{};
    // With no source, or one that cannot be described or selected, the result is an all-white
    // section rather than an error.
    if (source && gdi::GetObjectA(source, described) != 0) {
      const SelectedObject out(source_dc.get(), source);
      if (out) {
        gdi::BitBlt(to.get(), 0, 0, std::min(width, described.bmWidth), std::min(height, described.bmHeight),
                    source_dc.get(), 0, 0, gdi::SRCCOPY);
      }
    }
  }
  return copy;
}

}  // namespace imaging
