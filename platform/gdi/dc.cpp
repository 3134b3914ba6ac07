// Device contexts: creation, selection and their drawing state.
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"

namespace gdi {
using namespace detail;

namespace detail {

// Each object the new context holds gets one more selection count, which DeleteDC takes back
// through Release. A screen context holds no bitmap, so its slot is 0 and is skipped here and in
// Release.
HDC NewContext(bool is_screen) {
  DcObj dc;
  dc.screen = is_screen;
  dc.bitmap = is_screen ? 0 : StockBitmap();
  dc.brush = Stock(WHITE_BRUSH);
  dc.pen = Stock(BLACK_PEN);
  dc.font = Stock(SYSTEM_FONT);
  dc.palette = Stock(DEFAULT_PALETTE);
  for (std::uint32_t held : {dc.bitmap, dc.brush, dc.pen, dc.font, dc.palette})
    if (Object* object = held ? Find(held) : nullptr) ++object->select_count;
  return HDC{Add(std::move(dc))};
}

}  // namespace detail

namespace {

DcObj* Dc(HDC dc) { return Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND); }

// Undoes one selection; a zero handle or one no longer found is ignored. Clearing selected_in
// frees an ordinary bitmap for another context. A stock bitmap is never marked by SelectObject, so
// several contexts can hold it at once.
void Release(std::uint32_t value) {
  if (Object* object = value ? Find(value) : nullptr) {
    --object->select_count;
    if (auto* bitmap = std::get_if<BitmapObj>(&object->data); bitmap && !object->stock) bitmap->selected_in = 0;
  }
}

// Swaps what a context holds in one slot; returns the previous value.
std::uint32_t Swap(std::uint32_t& slot, std::uint32_t value, Object& object) {
  std::uint32_t previous = slot;
  // Selecting what is already held leaves the counts alone. Otherwise the old object loses one and
  // the new one gains one: with brush A held once, selecting an unused B leaves A at 0 and B at 1.
  if (previous == value) return previous;
  Release(previous);
  slot = value;
  ++object.select_count;
  return previous;
}

}  // namespace

HDC CreateCompatibleDC(HDC dc) {
  // A zero handle is accepted, while a non-zero one that names no context fails. The given context
  // is only checked; none of its selections or settings carry over.
  if (dc && !Dc(dc)) return {};
  return NewContext(false);
}

BOOL DeleteDC(HDC dc) {
  DcObj* object = Dc(dc);
  if (!object) return 0;
  // The held handles are read from the context, so they must be released before it is erased.
  // Skipping this would leave their counts raised, and DeleteObject would go on refusing them as
  // still selected.
  for (std::uint32_t held : {object->bitmap, object->brush, object->pen, object->font, object->palette})
    Release(held);
  Erase(dc.value);
  return 1;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ h) {
  DcObj* context = Dc(dc);
  if (!context) return {};
  Object* object = h ? Find(h.value) : nullptr;
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
  }
  switch (object->kind) {
    case Kind::Bitmap: {
      auto& bitmap = std::get<BitmapObj>(object->data);
      // The screen has no bitmap slot to fill, so this falls out of the switch to
      // ERROR_INVALID_PARAMETER.
      if (context->screen) break;
      // This must come before the busy test: a bitmap already held here has selected_in set to
      // this very context and would otherwise be refused as busy.
      if (context->bitmap == h.value) return h;
      if (!object->stock && bitmap.selected_in) {
        SetLastError(ERROR_BUSY);
        return {};
      }
      // Marks the new owner; Swap then clears the mark of the bitmap being replaced, which is a
      // different object because of the test above.
      if (!object->stock) bitmap.selected_in = dc.value;
      return HGDIOBJ{Swap(context->bitmap, h.value, *object)};
    }
    case Kind::Brush: return HGDIOBJ{Swap(context->brush, h.value, *object)};
    case Kind::Pen: return HGDIOBJ{Swap(context->pen, h.value, *object)};
    case Kind::Font: return HGDIOBJ{Swap(context->font, h.value, *object)};
    // Palettes end here too and are refused, as SelectPalette is their way in.
    default: break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return {};
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  DcObj* context = Dc(dc);
  if (!context) return {};
  Object* object = palette ? Find(palette.value) : nullptr;
  if (!object || object->kind != Kind::Palette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
  }
  // Only the count tracks a palette, so one palette can be selected into several contexts at the
  // same time.
  return HPALETTE{{Swap(context->palette, palette.value, *object)}};
}

UINT RealizePalette(HDC dc) {
  DcObj* context = Dc(dc);
  if (!context) return 0xFFFFFFFF;
  auto* palette = Lookup<PaletteObj>(context->palette);
  return palette ? UINT(palette->entries.size()) : 0;
}

HGDIOBJ GetCurrentObject(HDC dc, int kind) {
  DcObj* context = Dc(dc);
  if (!context) return {};
  switch (kind) {
    case OBJ_PEN: return HGDIOBJ{context->pen};
    case OBJ_BRUSH: return HGDIOBJ{context->brush};
    case OBJ_PAL: return HGDIOBJ{context->palette};
    case OBJ_FONT: return HGDIOBJ{context->font};
    case OBJ_BITMAP: return HGDIOBJ{context->bitmap};
    default: SetLastError(ERROR_INVALID_PARAMETER); return {};
  }
}

// Defines a setter that stores the value as given and returns the one before, and a getter for the
// same field. Both return `failure` when the handle names no context.
#define GDI_DC_SETTING(Setter, Getter, Type, field, failure) \
  Type Setter(HDC dc, Type value) {                          \
    DcObj* context = Dc(dc);                                 \
    if (!context) return failure;                            \
    Type previous = context->field;                          \
    context->field = value;                                  \
    return previous;                                         \
  }                                                          \
  Type Getter(HDC dc) {                                      \
    DcObj* context = Dc(dc);                                 \
    return context ? context->field : failure;               \
  }

// Colours need CLR_INVALID as their failure value because 0 is black, a valid colour.
GDI_DC_SETTING(SetBkColor, GetBkColor, COLORREF, bk_color, CLR_INVALID)
GDI_DC_SETTING(SetTextColor, GetTextColor, COLORREF, text_color, CLR_INVALID)
GDI_DC_SETTING(SetBkMode, GetBkMode, int, bk_mode, 0)
GDI_DC_SETTING(SetStretchBltMode, GetStretchBltMode, int, stretch_mode, 0)
#undef GDI_DC_SETTING

int SetROP2(HDC dc, int mode) {
  DcObj* context = Dc(dc);
  if (!context) return 0;
  int previous = context->rop2;
  context->rop2 = mode;
  return previous;
}

}  // namespace gdi
