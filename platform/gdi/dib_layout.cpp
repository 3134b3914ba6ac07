/*
 * Turns a DIB description into checked sizes and masks, then uses them to make a bitmap or to
 * convert rows the caller holds. ParseDib has to come first, since the other functions use its
 * layout without checking it again. Both build on DibFormat, which describes the format without
 * pixels: MakeDib adds a pixel store, while ConvertDibRows uses it to interpret the caller's rows.
 * ConvertDibRows tries two faster routes before converting through a line of pixels.
 */
#include "platform/gdi/dib_layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/bgra_rows.h"
#include "platform/gdi/pixel_format.h"

namespace gdi::detail {

std::optional<DibLayout> ParseDib(const BITMAPINFO& info) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  DibLayout layout;
  layout.bpp = h.biBitCount;
  bool depth_ok = h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 ||
                  h.biBitCount == 24 || h.biBitCount == 32;
  layout.bitfields = h.biCompression == BI_BITFIELDS;
  bool compression_ok = h.biCompression == BI_RGB || (layout.bitfields && (h.biBitCount == 16 || h.biBitCount == 32));
  // Widened to 64 bits before taking the absolute value, because the lowest 32-bit height has no
  // positive counterpart in 32 bits.
  std::int64_t height = std::llabs(std::int64_t(h.biHeight));
  if (h.biSize < kInfoHeaderSize || h.biPlanes != 1 || !depth_ok || !compression_ok || h.biWidth <= 0 ||
      h.biWidth > kMaxDimension || height == 0 || height > kMaxDimension) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  layout.width = h.biWidth;
  layout.height = int(height);
  layout.top_down = h.biHeight < 0;
  // Worked out after the range checks, so the width is known to be positive and bounded. Five
  // pixels of 24 bits take 15 bytes, padded to 16.
  layout.stride = int(Stride(layout.width, layout.bpp, 4));
  layout.size = std::int64_t(layout.stride) * layout.height;
  if (layout.size > kMaxBitmapBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return std::nullopt;
  }
  if (layout.bpp <= 8) {
    int full = 1 << layout.bpp;
    // A count of 0 or one too large for the depth means a full table: at 4 bits, 0 and 20 both
    // give 16, while 10 stays 10.
    layout.colors = h.biClrUsed == 0 || h.biClrUsed > DWORD(full) ? full : int(h.biClrUsed);
  }
  if (layout.bitfields) {
    // The three masks occupy the first colour slots, blue being the lowest byte: blue 0, green 0,
    // red 0xFF reads as 0x00FF0000.
    for (int i = 0; i < 3; ++i) {
      const RGBQUAD& q = info.bmiColors[i];
      layout.masks[i] = DWORD(q.rgbBlue) | (DWORD(q.rgbGreen) << 8) | (DWORD(q.rgbRed) << 16) |
                        (DWORD(q.rgbReserved) << 24);
    }
  }
  return layout;
}

namespace {

// The description and format of a DIB, without a pixel store.
BitmapObj DibFormat(const DibLayout& layout, const BITMAPINFO& info) {
  BitmapObj b;
  b.is_dib = true;
  b.width = layout.width;
  b.height = layout.height;
  b.top_down = layout.top_down;
  b.bpp = layout.bpp;
  b.stride = layout.stride;
  // Above 8 bits layout.colors is 0, so the table stays empty.
  b.table.assign(info.bmiColors.begin(), info.bmiColors.begin() + layout.colors);
  // Clears the unused byte so that comparing whole entries, as IsBlackAndWhite does, depends on
  // the colours alone.
  for (auto& q : b.table) q.rgbReserved = 0;
  SetPixelMasks(b, layout.bitfields, layout.masks);
  b.header = info.bmiHeader;
  // The description is of the section itself: a 40-byte header and its own pixel store, whatever
  // a longer header or a wrong image size in the request said.
  b.header.biSize = kInfoHeaderSize;
  b.header.biSizeImage = DWORD(layout.size);
  return b;
}

// The order counts: with white first, each bit would mean the opposite colour and the bytes could
// not be copied as they are.
bool IsBlackAndWhite(const std::vector<RGBQUAD>& table) {
  return table.size() == 2 && table[0] == RGBQUAD{0, 0, 0, 0} && table[1] == RGBQUAD{255, 255, 255, 0};
}

}  // namespace

BitmapObj MakeDib(const DibLayout& layout, const BITMAPINFO& info) {
  BitmapObj b = DibFormat(layout, info);
  b.bits = PixelStore(std::size_t(layout.size));
  return b;
}

void ConvertDibRows(const DibLayout& layout, const BITMAPINFO& info, std::span<const BYTE> rows, BitmapObj& to) {
  const BitmapObj from = DibFormat(layout, info);
  const int width = std::min(from.width, to.width);
  const int height = std::min(from.height, to.height);
  if (width <= 0 || height <= 0) return;
  const auto row_of = [&](int y) {
    // `y` counts from the top, so a bottom-up DIB of height 10 has its row 0 at stored row 9.
    return rows.data() + std::size_t(from.top_down ? y : from.height - 1 - y) * std::size_t(from.stride);
  };
  // A black-and-white DIB onto a monochrome bitmap keeps its bytes (bits past the width stay
  // clear, as new ones are).
  if (from.bpp == 1 && to.monochrome_ddb() && IsBlackAndWhite(from.table)) {
    const std::size_t whole = std::size_t(width) / 8;
    const int rest = width % 8;
    for (int y = 0; y < height; ++y) {
      BYTE* out = to.row(y);
      std::memcpy(out, row_of(y), whole);
      // Width 13 leaves rest 5, and 0xFF >> 5 is 0x07: the top five bits come from the DIB and the
      // low three keep what the bitmap had.
      if (rest) out[whole] = BYTE((out[whole] & (0xFFu >> rest)) | (row_of(y)[whole] & ~(0xFFu >> rest)));
    }
    return;
  }
  // Onto blue-green-red-alpha pixels, each colour looked up once (32-bit ones of the same order copied).
  if (PlainBgra(to)) {
    // When there is no converter for this source format, control falls through to the general
    // route below.
    if (const std::optional<BgraRows> bgra = BgraRows::For(from)) {
      for (int y = 0; y < height; ++y) bgra->Convert(row_of(y), width, to.row(y));
      return;
    }
  }
  // One line buffer serves all the rows; pixels of `to` outside the shared width and height are
  // not converted.
  std::vector<Pixel> line(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    ReadRow(from.bpp, row_of(y), 0, width, line.data());
    ToArgbRow(from, line.data(), width);
    FromArgbRow(to, line.data(), width);
    WriteRow(to.bpp, to.row(y), 0, width, line.data());
  }
}

}  // namespace gdi::detail
