// GDI objects in general: stock objects, deletion and descriptions.
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"

namespace gdi {
using namespace detail;

HGDIOBJ GetStockObject(int which) {
  std::uint32_t value = Stock(which);
  if (!value) SetLastError(ERROR_INVALID_PARAMETER);
  return HGDIOBJ{value};
}

// Contexts and icons are refused; icons go through DestroyIcon, which has its own stock rule.
BOOL DeleteObject(HGDIOBJ h) {
  Object* object = h ? Find(h.value) : nullptr;
  if (!object || object->kind == Kind::DC || object->kind == Kind::Icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Reports success but keeps the object, so code that deletes whatever it was given still works.
  // It is tested before the select count, so a selected stock object also succeeds.
  if (object->stock) return 1;
  // A context stores only the handle value, so erasing a selected object would leave the context
  // naming nothing.
  if (object->select_count > 0) {
    SetLastError(ERROR_BUSY);
    return 0;
  }
  Erase(h.value);
  return 1;
}

// Only checks that the handle is a brush or palette; no state changes.
BOOL UnrealizeObject(HGDIOBJ h) {
  Object* object = h ? Find(h.value) : nullptr;
  if (!object || (object->kind != Kind::Brush && object->kind != Kind::Palette)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return 1;
}

namespace {

BITMAP Describe(BitmapObj& b) {
  BITMAP out;
  out.bmType = 0;
  out.bmWidth = b.width;
  out.bmHeight = b.height;
  out.bmWidthBytes = b.stride;
  out.bmPlanes = 1;
  out.bmBitsPixel = WORD(b.bpp);
  // Only DIB sections expose their pixels. The pointer leads into the live bitmap, not a copy, and
  // must not be used after the bitmap is deleted.
  out.bmBits = b.is_dib ? b.bits.data() : nullptr;
  return out;
}

}  // namespace

int GetObjectA(HGDIOBJ h, DIBSECTION& out) {
  auto* bitmap = Lookup<BitmapObj>(h.value);
  if (!bitmap) return 0;
  out = DIBSECTION{};
  out.dsBm = Describe(*bitmap);
  // The returned size tells the caller which kind it got: for a device bitmap only dsBm is filled
  // and the rest stays cleared.
  if (!bitmap->is_dib) return kBitmapRecordSize;
  out.dsBmih = bitmap->header;
  out.dsBitfields = bitmap->masks;
  return kDibSectionRecordSize;
}

int GetObjectA(HGDIOBJ h, BITMAP& out) {
  auto* bitmap = Lookup<BitmapObj>(h.value);
  if (!bitmap) return 0;
  out = Describe(*bitmap);
  return kBitmapRecordSize;
}

int GetObjectA(HPALETTE h, WORD& entries) {
  auto* palette = Lookup<PaletteObj>(h.value);
  if (!palette) return 0;
  entries = WORD(palette->entries.size());
  return int(sizeof(WORD));
}

// --- Brushes, pens and fonts ---

HBRUSH CreateBrushIndirect(const LOGBRUSH& brush) {
  // The hatch index is checked only for hatched brushes; for the other styles it is stored as
  // given.
  bool valid = brush.lbStyle == BS_SOLID || brush.lbStyle == BS_NULL ||
               (brush.lbStyle == BS_HATCHED && brush.lbHatch <= HS_DIAGCROSS);
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  // Drops the high byte, so 0x02FF0000 is stored as 0x00FF0000.
  return HBRUSH{{Add(BrushObj{brush.lbStyle, brush.lbColor & 0x00FFFFFF, brush.lbHatch})}};
}

HBRUSH CreateSolidBrush(COLORREF color) { return CreateBrushIndirect(LOGBRUSH{BS_SOLID, color, 0}); }

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  // Widths of zero or less become 1, so a stored pen is at least one pixel wide.
  return HPEN{{Add(PenObj{style, width < 1 ? 1 : width, color & 0x00FFFFFF})}};
}

HFONT CreateFontIndirect(const LOGFONT& font) { return HFONT{{Add(FontObj{font})}}; }

}  // namespace gdi
