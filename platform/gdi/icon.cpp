// Icons: making, describing, destroying and drawing them; the shared application icon.
#include <algorithm>
#include <cstring>

#include "platform/gdi/blit.h"
#include "platform/gdi/dib_layout.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"
#include "platform/gdi/pixel_format.h"

namespace gdi {
using namespace detail;

namespace {

// Copies stride times height bytes as one block, so the source rows must already have the 2-byte
// alignment that MakeDdb gives. Surplus source bytes are ignored. If either side is too small it
// returns false before writing anything and sets no last error, which is left to the caller.
bool CopyRows(BitmapObj& into, std::span<const BYTE> bits, std::size_t offset = 0) {
  std::size_t size = std::size_t(into.stride) * std::size_t(into.height);
  if (bits.size() < size || into.bits.size() < offset + size) return false;
  std::memcpy(into.bits.data() + offset, bits.data(), size);
  return true;
}

// Looks at the high byte of each pixel, every fourth byte from offset 3. One nonzero byte anywhere
// makes the whole image count as having alpha; if all are zero, the image is drawn through its
// mask instead.
bool HasAlpha(const BitmapObj& color) {
  if (color.bpp != 32) return false;
  for (std::size_t i = 3; i < color.bits.size(); i += 4)
    if (color.bits[i]) return true;
  return false;
}

IconObj* FindIcon(HICON icon) { return Lookup<IconObj>(icon.value, ERROR_INVALID_ICON_HANDLE); }

// Our own application icon: a white window with a dark blue title bar and a black frame.
IconObj MakeApplicationIcon() {
  IconObj icon;
  icon.width = icon.height = 32;
  // Dereferenced unchecked because 32 by 32 is well inside the limits at which MakeDdb refuses.
  icon.mask = *MakeDdb(32, 32, 1);
  icon.color = MakeDdb(32, 32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inside = x >= 1 && x <= 30 && y >= 3 && y <= 28;
      bool frame = inside && (x == 1 || x == 30 || y == 3 || y == 28);
      bool title = inside && !frame && y <= 8;
      Argb c = frame ? 0x000000u : title ? 0x800000u : 0xFFFFFFu;  // blue-green-red order
      // Outside the window the mask is 1 and the colour 0, so AND followed by XOR leaves the
      // destination as it was. Inside, mask 0 clears the destination and the XOR then puts the
      // colour in. The alpha bytes all stay 0, so HasAlpha is false for this icon.
      AccessFor(1).put(icon.mask.row(y), x, inside ? 0 : 1);
      AccessFor(32).put(icon.color->row(y), x, inside ? c : 0);
    }
  }
  return icon;
}

}  // namespace

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bits_per_pixel,
                 std::span<const BYTE> and_bits, std::span<const BYTE> xor_bits) {
  // Only the product counts: 1 plane of 32 bits and 32 planes of 1 bit both give 32.
  int depth = planes * bits_per_pixel;
  if (depth != 1 && depth != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  IconObj icon;
  icon.width = width;
  icon.height = height;
  // Doubled in 64 bits so that a large height cannot overflow. A monochrome icon 40000 rows high
  // would need 80000 mask rows, above kMaxDimension, and is refused. Zero and negative sizes are
  // refused by MakeDdb.
  std::int64_t mask_height = depth == 1 ? 2 * std::int64_t(height) : height;
  auto mask = mask_height <= kMaxDimension ? MakeDdb(width, int(mask_height), 1) : std::nullopt;
  if (!mask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  icon.mask = std::move(*mask);
  if (depth == 1) {
    // A monochrome icon keeps AND rows above XOR rows in one bitmap.
    BitmapObj half = *MakeDdb(width, height, 1);
    // Both halves have the same width and so the same stride, which makes this the byte offset of
    // the XOR rows. At 32 by 32 the stride is 4 and the XOR half starts at byte 128.
    std::size_t half_size = half.bits.size();
    if (!CopyRows(half, and_bits) || xor_bits.size() < half_size) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return {};
    }
    std::memcpy(icon.mask.bits.data(), and_bits.data(), half_size);
    std::memcpy(icon.mask.bits.data() + half_size, xor_bits.data(), half_size);
  } else {
    icon.color = MakeDdb(width, height, 32);
    // The colour bitmap is tested first, since the last call dereferences it. The dimensions
    // already passed for the mask, so a missing colour bitmap means the byte limit was exceeded:
    // 10000 by 10000 needs 400000000 bytes, more than kMaxBitmapBytes.
    if (!icon.color || !CopyRows(icon.mask, and_bits) || !CopyRows(*icon.color, xor_bits)) {
      SetLastError(icon.color ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
      return {};
    }
  }
  return HICON{Add(std::move(icon))};
}

HICON CreateIconFromDIB(const BITMAPINFO& info, std::span<const BYTE> color_rows, std::span<const BYTE> mask_rows) {
  const auto color_layout = ParseDib(info);
  if (!color_layout) return {};
  BITMAPINFO mask_info = info;
  BITMAPINFOHEADER& mask_header = mask_info.bmiHeader;
  // The mask is described by a copy of the colour header cut to one bit, with entry 0 black and
  // entry 1 white. That agrees with how a monochrome device bitmap reads 0 and 1, so mask bits
  // keep their meaning through the conversion.
  mask_header.biBitCount = 1;
  mask_header.biClrUsed = mask_header.biClrImportant = 2;
  mask_info.bmiColors[0] = {0, 0, 0, 0};
  mask_info.bmiColors[1] = {255, 255, 255, 0};
  const auto mask_layout = ParseDib(mask_info);
  if (!mask_layout) return {};
  // Both spans are measured against their parsed layouts before either is converted.
  if (color_rows.size() < std::size_t(color_layout->size) || mask_rows.size() < std::size_t(mask_layout->size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  IconObj icon;
  icon.width = color_layout->width;
  icon.height = color_layout->height;
  // The colour image is always made 32 bits deep whatever the source depth, so icons from here
  // always have a colour bitmap and a mask of single height.
  icon.color = MakeDdb(icon.width, icon.height, 32);
  auto mask = MakeDdb(icon.width, icon.height, 1);
  if (!icon.color || !mask) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return {};
  }
  icon.mask = std::move(*mask);
  ConvertDibRows(*color_layout, info, color_rows, *icon.color);
  ConvertDibRows(*mask_layout, mask_info, mask_rows, icon.mask);
  return HICON{Add(std::move(icon))};
}

BOOL DestroyIcon(HICON icon) {
  if (!FindIcon(icon)) return 0;
  // FindIcon returns only the icon data, so the entry is fetched again for its stock flag. The
  // shared application icon is refused here and its handle stays valid.
  if (Find(icon.value)->stock) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return 0;
  }
  Erase(icon.value);
  return 1;
}

// Hands out copies of the bitmaps as new table entries on each call. They outlive the icon, and
// the caller has to release them with DeleteObject. For a monochrome icon hbmColor stays null and
// the mask has double height, AND rows first. With a bad handle `out` is left untouched.
BOOL GetIconInfo(HICON icon, ICONINFO& out) {
  IconObj* object = FindIcon(icon);
  if (!object) return 0;
  out = ICONINFO{};
  out.fIcon = 1;
  out.xHotspot = DWORD(object->width / 2);
  out.yHotspot = DWORD(object->height / 2);
  out.hbmMask = HBITMAP{{Add(object->mask)}};
  if (object->color) out.hbmColor = HBITMAP{{Add(*object->color)}};
  return 1;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flicker_free,
                UINT flags) {
  auto* context = Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND);
  if (!context) return 0;
  IconObj* object = FindIcon(icon);
  if (!object) return 0;
  BitmapObj* surface = Surface(*context);
  // A screen context has no surface and ends here, as do flags that ask for neither mask nor
  // image.
  if (!surface || (flags & DI_NORMAL) == 0 || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Zero means the icon's own size, separately for each direction.
  int w = width ? width : object->width;
  int h = height ? height : object->height;
  // The background goes down before any icon pixel, and a failed fill ends the call with nothing
  // of the icon drawn.
  if (flicker_free && !FillRect(dc, RECT{x, y, x + w, y + h}, flicker_free)) return 0;

  const int iw = object->width, ih = object->height;
  // Taken only for a full, unscaled draw onto an 8-bit DIB. It must come before the alpha test,
  // because it handles icons with and without alpha.
  if (object->color && (flags & DI_NORMAL) == DI_NORMAL && w == iw && h == ih && surface->is_dib &&
      surface->bpp == 8) {
    DrawIconOn8(*surface, x, y, *object->color, object->mask, HasAlpha(*object->color));
    return 1;
  }
  // With alpha present, the alpha alone decides coverage and the mask is not consulted.
  if (object->color && (flags & DI_NORMAL) == DI_NORMAL && HasAlpha(*object->color)) {
    AlphaBlit(*surface, x, y, w, h, *object->color, iw, ih);
    return 1;
  }
  // The mask's bits stand for black and white whatever colours the context holds.
  const BlitColors colors{RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255)};
  // With both parts, the mask is ANDed first and the image XORed second; the order matters. A part
  // requested alone is simply copied.
  const bool both = (flags & DI_NORMAL) == DI_NORMAL;
  if (flags & DI_MASK)
    Blit(*surface, x, y, w, h, object->mask, 0, 0, iw, ih, both ? SRCAND : SRCCOPY, COLORONCOLOR, colors);
  if (flags & DI_IMAGE) {
    DWORD rop = both ? SRCINVERT : SRCCOPY;
    // A monochrome icon takes its image from the lower half of the mask bitmap, starting at row
    // ih.
    if (object->color)
      Blit(*surface, x, y, w, h, *object->color, 0, 0, iw, ih, rop, COLORONCOLOR, colors);
    else
      Blit(*surface, x, y, w, h, object->mask, 0, ih, iw, ih, rop, COLORONCOLOR, colors);
  }
  return 1;
}

HICON LoadIconA(HINSTANCE instance, std::uintptr_t id) {
  if (instance.value != 0 || id != IDI_APPLICATION) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return {};
  }
  // Made once, on the first successful call, and every later call returns the same handle. Adding
  // it as stock is what makes DestroyIcon refuse it.
  static const std::uint32_t application = Add(MakeApplicationIcon(), true);
  return HICON{application};
}

}  // namespace gdi
