/*
 * Works out how a bitmap is laid out as a device-independent one and moves that description to and
 * from bytes. FillDibHeader is the base: it asks GDI about the bitmap and settles depth, colour
 * count and image size. DibSizes turns such a header into buffer sizes, and ReadDibBits fetches
 * the pixels in the same format. A caller therefore passes the same `color_count` to both, so that
 * buffer and pixels agree.
 */
#include "imaging/dib.h"

#include <cstdlib>
#include <optional>

#include "platform/byte_order.h"
#include "imaging/exception.h"
#include "imaging/gdi_handles.h"
#include "platform/gdi/gdi.h"

namespace imaging {

// `alignment` is in bits and must be a power of two, as the mask relies on it. Three pixels of 24
// bits are 72 bits, rounded up to 96 for an alignment of 32, which gives 12 bytes.
std::int64_t ScanlineBytes(std::int64_t pixels, std::int64_t bits_per_pixel, std::int64_t alignment) {
  return ((pixels * bits_per_pixel + alignment - 1) & ~(alignment - 1)) / 8;
}

// Zero means that the depth has no colour table of its own, as with 16, 24 and 32 bits.
int TableColorCount(int bits_per_pixel) {
  switch (bits_per_pixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// `color_count` chooses the depth: 2 gives 1 bit, 3 to 16 give 4, 17 to 256 give 8. Other values,
// zero included, keep the bitmap's own depth. A handle that GDI cannot describe throws.
gdi::BITMAPINFOHEADER FillDibHeader(gdi::HBITMAP bitmap, int color_count) {
  gdi::DIBSECTION section{};
  const int described = gdi::GetObjectA(bitmap, section);
  if (described == 0) throw EInvalidGraphic(text::kBitmapInvalid);

  gdi::BITMAPINFOHEADER header{};
  // A bitmap record followed by a whole header: a DIB section, whose own header is the start.
  if (described >= gdi::kBitmapRecordSize + static_cast<int>(gdi::kInfoHeaderSize) &&
      section.dsBmih.biSize >= gdi::kInfoHeaderSize) {
    header = section.dsBmih;
  } else {
    // A device-dependent bitmap offers only its dimensions; the fields not set here stay zero,
    // which means uncompressed.
    header.biSize = gdi::kInfoHeaderSize;
    header.biWidth = section.dsBm.bmWidth;
    header.biHeight = section.dsBm.bmHeight;
  }

  if (color_count == 2) {
    header.biBitCount = 1;
  } else if (color_count >= 3 && color_count <= 16) {
    header.biBitCount = 4;
    // The count is recorded because the depth alone would imply a full table: 10 colours need 4
    // bits, but fill only 10 of 16 entries.
    header.biClrUsed = static_cast<gdi::DWORD>(color_count);
  } else if (color_count >= 17 && color_count <= 256) {
    header.biBitCount = 8;
    header.biClrUsed = static_cast<gdi::DWORD>(color_count);
  } else {
    header.biBitCount = static_cast<gdi::WORD>(section.dsBm.bmPlanes * section.dsBm.bmBitsPixel);
  }
  header.biPlanes = 1;
  // Runs after the count is settled, since a section's own header may name more important colours
  // than are now used.
  if (header.biClrImportant > header.biClrUsed) header.biClrImportant = header.biClrUsed;
  if (header.biSizeImage == 0) {
    // The height may be negative for top-down rows, so its magnitude is used: 100 by -50 at 24
    // bits gives 300 bytes times 50, or 15000.
    header.biSizeImage = static_cast<gdi::DWORD>(ScanlineBytes(header.biWidth, header.biBitCount, 32) *
                                                 std::abs(static_cast<std::int64_t>(header.biHeight)));
  }
  return header;
}

DibSize DibSizes(gdi::HBITMAP bitmap, int color_count) {
  return DibSizes(FillDibHeader(bitmap, color_count));
}

DibSize DibSizes(const gdi::BITMAPINFOHEADER& header) {
  DibSize sizes;
  if (header.biBitCount <= 8) {
    // A count of zero means every colour of the depth: at 8 bits, 256 entries, so 40 + 1024 = 1064
    // bytes.
    const std::int64_t entries = header.biClrUsed != 0 ? header.biClrUsed : (std::int64_t{1} << header.biBitCount);
    sizes.info_size = gdi::kInfoHeaderSize + 4 * entries;
  } else {
    // BI_BITFIELDS is 3, so the test finds it and adds 12 bytes for the three masks, 52 in all.
    sizes.info_size = gdi::kInfoHeaderSize + ((header.biCompression & 3) != 0 ? 12 : 0);
  }
  sizes.image_size = header.biSizeImage;
  return sizes;
}

bool ReadDibBits(gdi::HBITMAP bitmap, gdi::HPALETTE palette, int color_count, gdi::BITMAPINFO& info,
                 std::span<std::uint8_t> bits) {
  info.bmiHeader = FillDibHeader(bitmap, color_count);
  MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  if (!dc) return false;
  // Declared after `dc`, so it is destroyed before the context it refers to.
  std::optional<SelectedPalette> selected;
  if (palette) {
    selected.emplace(dc.get(), palette, false);
    // The palette has to be realized before the pixels are fetched, because GetDIBits works with
    // the one in the context.
    gdi::RealizePalette(dc.get());
  }
  return ReadDibBits(dc.get(), bitmap, info, bits);
}

bool ReadDibBits(gdi::HDC dc, gdi::HBITMAP bitmap, gdi::BITMAPINFO& info, std::span<std::uint8_t> bits) {
  // GDI wants a positive number of lines, also for a top-down header. A result of zero lines
  // counts as failure.
  const auto lines = static_cast<gdi::UINT>(std::abs(info.bmiHeader.biHeight));
  return gdi::GetDIBits(dc, bitmap, 0, lines, bits, info, gdi::DIB_RGB_COLORS) != 0;
}

// Appends 40 bytes in the order LoadInfoHeader reads them, so the two must change together. biSize
// goes out as given; a caller that writes only these fields has to set it to 40 first.
void AppendInfoHeader(std::vector<std::uint8_t>& out, const gdi::BITMAPINFOHEADER& header) {
  platform::AppendLE32(out, header.biSize);
  platform::AppendLE32(out, static_cast<std::uint32_t>(header.biWidth));
  platform::AppendLE32(out, static_cast<std::uint32_t>(header.biHeight));
  platform::AppendLE16(out, header.biPlanes);
  platform::AppendLE16(out, header.biBitCount);
  platform::AppendLE32(out, header.biCompression);
  platform::AppendLE32(out, header.biSizeImage);
  platform::AppendLE32(out, static_cast<std::uint32_t>(header.biXPelsPerMeter));
  platform::AppendLE32(out, static_cast<std::uint32_t>(header.biYPelsPerMeter));
  platform::AppendLE32(out, header.biClrUsed);
  platform::AppendLE32(out, header.biClrImportant);
}

// Needs at least 40 bytes. Signed fields are loaded unsigned and then cast, so 0xFFFFFFFE as a
// height becomes -2. No value is checked here; that is left to the caller.
gdi::BITMAPINFOHEADER LoadInfoHeader(std::span<const std::uint8_t> bytes) {
  gdi::BITMAPINFOHEADER header;
  header.biSize = platform::LoadLE32(bytes, 0);
  header.biWidth = static_cast<gdi::LONG>(platform::LoadLE32(bytes, 4));
  header.biHeight = static_cast<gdi::LONG>(platform::LoadLE32(bytes, 8));
  header.biPlanes = platform::LoadLE16(bytes, 12);
  header.biBitCount = platform::LoadLE16(bytes, 14);
  header.biCompression = platform::LoadLE32(bytes, 16);
  header.biSizeImage = platform::LoadLE32(bytes, 20);
  header.biXPelsPerMeter = static_cast<gdi::LONG>(platform::LoadLE32(bytes, 24));
  header.biYPelsPerMeter = static_cast<gdi::LONG>(platform::LoadLE32(bytes, 28));
  header.biClrUsed = platform::LoadLE32(bytes, 32);
  header.biClrImportant = platform::LoadLE32(bytes, 36);
  return header;
}

}  // namespace imaging
