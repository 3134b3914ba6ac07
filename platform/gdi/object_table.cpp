/*
 * Keeps every object in one process-wide table and gives out plain numbers as handles. Insert,
 * reached through Add, stores an object under the next number; Find and Lookup turn the number
 * back into a pointer, and Erase drops the entry. Stock objects and the starting bitmap are built
 * on first request and remembered by handle. Contexts hold handle values rather than pointers, so
 * Surface and CompatibleBpp look the bitmap up each time.
 */
#include "platform/gdi/object_table.h"

#include <map>
#include <unordered_map>

#include "platform/gdi/colors.h"

namespace gdi::detail {
namespace {

struct Table {
  // Held by unique_ptr so that an object's address survives rehashing. GetIconInfo relies on this
  // when it adds bitmaps while still reading the icon.
  std::unordered_map<std::uint32_t, std::unique_ptr<Object>> objects;
  // Starts at 1, leaving 0 free to mean no object.
  std::uint32_t next = 1;
  std::map<int, std::uint32_t> stock;
  std::uint32_t stock_bitmap = 0;
};

Table& table() {
  static Table* instance = new Table;  // lives to the end: shared objects are never freed
  return *instance;
}

}  // namespace

std::uint32_t Insert(Object object) {
  Table& t = table();
  std::uint32_t value = t.next++;
  t.objects.emplace(value, std::make_unique<Object>(std::move(object)));
  return value;
}

// Sets no last error itself; Lookup and DeleteObject do that. The pointer is good only until the
// handle is erased.
Object* Find(std::uint32_t value) {
  auto& objects = table().objects;
  auto it = objects.find(value);
  return it == objects.end() ? nullptr : it->second.get();
}

// Checks neither the stock flag nor the select count, so callers must do so first. An unknown
// value has no effect.
void Erase(std::uint32_t value) { table().objects.erase(value); }

std::uint32_t Stock(int which) {
  Table& t = table();
  if (auto it = t.stock.find(which); it != t.stock.end()) return it->second;
  std::uint32_t value = 0;
  auto brush = [](COLORREF c, UINT style = BS_SOLID) { return Add(BrushObj{style, c, 0}, true); };
  switch (which) {
    case WHITE_BRUSH: value = brush(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: value = brush(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: value = brush(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: value = brush(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: value = brush(RGB(0, 0, 0)); break;
    case NULL_BRUSH: value = brush(0, BS_NULL); break;
    case WHITE_PEN: value = Add(PenObj{PS_SOLID, 1, RGB(255, 255, 255)}, true); break;
    case BLACK_PEN: value = Add(PenObj{PS_SOLID, 1, RGB(0, 0, 0)}, true); break;
    case NULL_PEN: value = Add(PenObj{PS_NULL, 1, 0}, true); break;
    case SYSTEM_FONT: {
      LOGFONT font;
      font.lfHeight = 16;
      font.lfWeight = 700;
      font.lfFaceName = "System";
      value = Add(FontObj{font}, true);
      break;
    }
    case DEFAULT_PALETTE: {
      auto colors = DefaultPaletteColors();
      value = Add(PaletteObj{{colors.begin(), colors.end()}}, true);
      break;
    }
    // Returns before the cache is written, so unknown indexes leave no entry behind.
    default: return 0;
  }
  t.stock.emplace(which, value);
  return value;
}

std::uint32_t StockBitmap() {
  Table& t = table();
  if (!t.stock_bitmap) t.stock_bitmap = Add(*MakeDdb(1, 1, 1), true);
  return t.stock_bitmap;
}

// Rows are padded to 2 bytes: 33 pixels of 1 bit take 6 bytes, not 5. The side limits keep the
// stride within an int, and the total is computed in 64 bits before the cap is applied. At 32
// bits, 8192 by 8192 just fits.
std::optional<BitmapObj> MakeDdb(int width, int height, int bpp) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return std::nullopt;
  BitmapObj bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bpp = bpp;
  bitmap.stride = int(Stride(width, bpp, 2));
  std::int64_t size = std::int64_t(bitmap.stride) * height;
  if (size > kMaxBitmapBytes) return std::nullopt;
  bitmap.bits = PixelStore(std::size_t(size));
  return bitmap;
}

int CompatibleBpp(const DcObj& dc) {
  if (dc.screen) return 32;
  Object* object = Find(dc.bitmap);
  auto* bitmap = object ? std::get_if<BitmapObj>(&object->data) : nullptr;
  return bitmap && bitmap->monochrome_ddb() ? 1 : 32;
}

BitmapObj* Surface(DcObj& dc) {
  if (dc.screen) return nullptr;
  Object* object = Find(dc.bitmap);
  return object ? std::get_if<BitmapObj>(&object->data) : nullptr;
}

}  // namespace gdi::detail

namespace gdi::testing {

// Stock objects are left out, so the count does not shift when one is first made.
std::size_t LiveObjects() {
  std::size_t count = 0;
  for (const auto& [value, object] : gdi::detail::table().objects) count += !object->stock;
  return count;
}

std::size_t LiveObjects(Kind kind) {
  std::size_t count = 0;
  for (const auto& [value, object] : gdi::detail::table().objects) count += !object->stock && object->kind == kind;
  return count;
}

}  // namespace gdi::testing
