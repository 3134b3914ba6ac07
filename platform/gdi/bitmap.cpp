// Bitmaps: device-dependent bitmaps, DIB sections and their raw bits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/gdi/dib_layout.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/pixel_format.h"

namespace gdi {
using namespace detail;

namespace {

// Shared by the creators of device bitmaps. A zero width or height yields the stock bitmap and
// adds no object; the sign of the sizes is looked at only after MakeDdb has failed, to pick the
// error code.
HBITMAP NewDdb(int width, int height, int bpp, std::span<const BYTE> bits) {
  if (width == 0 || height == 0) return HBITMAP{{StockBitmap()}};
  auto bitmap = MakeDdb(width, height, bpp);
  if (!bitmap) {
    SetLastError(width < 0 || height < 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return {};
  }
  if (!bits.empty()) {
    // Too few bits is an error, while extra ones are ignored, since the copy takes its length from
    // the bitmap.
    if (bits.size() < bitmap->bits.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return {};
    }
    std::memcpy(bitmap->bits.data(), bits.data(), bitmap->bits.size());
  }
  return HBITMAP{{Add(std::move(*bitmap))}};
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, std::span<const BYTE> bits) {
  UINT depth = planes * bits_per_pixel;
  // With planes held to 1 the product is simply bits_per_pixel, so an overflowed product cannot
  // pass.
  if (planes != 1 || (depth != 1 && depth != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  return NewDdb(width, height, int(depth), bits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto* context = Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND);
  if (!context) return {};
  return NewDdb(width, height, CompatibleBpp(*context), {});
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER& header, DWORD init, std::span<const BYTE> bits,
                       const BITMAPINFO& info, UINT usage) {
  auto* context = Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND);
  if (!context) return {};
  // The smallest LONG is refused because std::abs below has no positive value to give for it.
  // Other negative heights are accepted and only their size is used here.
  if (usage != DIB_RGB_COLORS || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biHeight == std::numeric_limits<LONG>::min()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  auto bitmap = MakeDdb(header.biWidth, std::abs(header.biHeight), CompatibleBpp(*context));
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return {};
  }
  if (init & CBM_INIT) {
    auto layout = ParseDib(info);
    // Returning here or below drops the local bitmap; it enters the object table only once its
    // pixels are filled in.
    if (!layout) return {};
    if (bits.size() < std::size_t(layout->size)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return {};
    }
    ConvertDibRows(*layout, info, bits, *bitmap);
  }
  return HBITMAP{{Add(std::move(*bitmap))}};
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO& info, UINT usage, BYTE** bits, HANDLE section, DWORD) {
  // Cleared before any check, so every failing return leaves the caller a null pointer.
  if (bits) *bits = nullptr;
  if (dc && !Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND)) return {};
  if (usage != DIB_RGB_COLORS || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  auto layout = ParseDib(info);
  if (!layout) return {};
  std::uint32_t value = Add(MakeDib(*layout, info));
  // The address is taken from the object in the table, after the move, because that is the storage
  // the handle stands for.
  if (bits) *bits = std::get<BitmapObj>(Find(value)->data).bits.data();
  return HBITMAP{{value}};
}

LONG GetBitmapBits(HBITMAP bitmap, std::span<BYTE> out) {
  auto* object = Lookup<BitmapObj>(bitmap.value);
  if (!object) return 0;
  // A short buffer gets the leading bytes only, and the return value tells how many.
  std::size_t count = std::min(out.size(), object->bits.size());
  std::memcpy(out.data(), object->bits.data(), count);
  return LONG(count);
}

UINT GetDIBColorTable(HDC dc, UINT start, std::span<RGBQUAD> out) {
  auto* context = Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND);
  if (!context) return 0;
  const BitmapObj* bitmap = Surface(*context);
  // Refusing a start past the table also keeps the subtraction below from wrapping. With 256
  // entries, start 250 and room for 16, 6 are copied.
  if (!bitmap || !bitmap->is_dib || start >= bitmap->table.size()) return 0;
  std::size_t count = std::min(out.size(), bitmap->table.size() - start);
  std::copy_n(bitmap->table.begin() + start, count, out.begin());
  return UINT(count);
}

}  // namespace gdi
