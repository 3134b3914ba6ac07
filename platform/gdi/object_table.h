// The device's objects and the table that hands out checked handles for them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi/color_match.h"
#include "platform/gdi/errors.h"
#include "platform/gdi/pixel_store.h"
#include "platform/gdi/testing.h"
#include "platform/gdi/types.h"

namespace gdi::detail {

using testing::Kind;

// Pixel stores larger than this are refused as out of memory, whatever the caller asks.
constexpr std::int64_t kMaxBitmapBytes = std::int64_t{256} << 20;
constexpr int kMaxDimension = 65535;

struct BitmapObj {
  int width = 0;
  int height = 0;  // always positive; `top_down` tells the row order
  int bpp = 1;
  bool is_dib = false;
  bool top_down = true;
  int stride = 0;
  PixelStore bits;
  std::vector<RGBQUAD> table;  // DIBs of up to 8 bits
  std::array<DWORD, 3> masks{};  // as given, for the description
  std::array<DWORD, 3> pixel_masks{};  // the masks pixels are read and written with
  bool bitfields = false;
  BITMAPINFOHEADER header;  // DIB sections only
  std::uint32_t selected_in = 0;  // the memory context holding it
  // The nearest-colour matcher of `table` (which never changes once made), made on first need and
  // shared with every bitmap of an equal table.
  const ColorMatcher& Matcher() const {
    if (!matcher) matcher = MatcherFor(table);
    return *matcher;
  }
  mutable std::shared_ptr<const ColorMatcher> matcher;

  bool monochrome_ddb() const { return !is_dib && bpp == 1; }
  BYTE* row(int y) { return bits.data() + std::size_t(top_down ? y : height - 1 - y) * std::size_t(stride); }
  const BYTE* row(int y) const {
    return bits.data() + std::size_t(top_down ? y : height - 1 - y) * std::size_t(stride);
  }
};

struct PaletteObj {
  std::vector<PALETTEENTRY> entries;
};

struct BrushObj {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  std::uintptr_t hatch = 0;
};

struct PenObj {
  int style = 0;
  int width = 1;
  COLORREF color = 0;
};

struct FontObj {
  LOGFONT font;
};

struct DcObj {
  bool screen = false;
  std::uint32_t bitmap = 0;
  std::uint32_t brush = 0;
  std::uint32_t pen = 0;
  std::uint32_t font = 0;
  std::uint32_t palette = 0;
  COLORREF bk_color = RGB(255, 255, 255);
  COLORREF text_color = RGB(0, 0, 0);
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretch_mode = BLACKONWHITE;
};

struct IconObj {
  int width = 0;
  int height = 0;
  BitmapObj mask;  // monochrome; double height for a monochrome icon
  std::optional<BitmapObj> color;
};

struct Object {
  Kind kind;
  bool stock = false;  // stock and shared objects are never freed
  int select_count = 0;  // contexts holding it
  std::variant<BitmapObj, PaletteObj, BrushObj, PenObj, FontObj, DcObj, IconObj> data;
};

template <class T>
constexpr Kind KindOf();
template <>
constexpr Kind KindOf<BitmapObj>() { return Kind::Bitmap; }
template <>
constexpr Kind KindOf<PaletteObj>() { return Kind::Palette; }
template <>
constexpr Kind KindOf<BrushObj>() { return Kind::Brush; }
template <>
constexpr Kind KindOf<PenObj>() { return Kind::Pen; }
template <>
constexpr Kind KindOf<FontObj>() { return Kind::Font; }
template <>
constexpr Kind KindOf<DcObj>() { return Kind::DC; }
template <>
constexpr Kind KindOf<IconObj>() { return Kind::Icon; }

// Adds an object; returns its handle value (never 0, never reused).
std::uint32_t Insert(Object object);
// The object behind a handle value, or nullptr (and the last error set) when there is none.
Object* Find(std::uint32_t value);
void Erase(std::uint32_t value);

template <class T>
T* Lookup(std::uint32_t value, std::uint32_t error = ERROR_INVALID_HANDLE) {
  Object* object = value ? Find(value) : nullptr;
  T* data = object ? std::get_if<T>(&object->data) : nullptr;
  if (!data) SetLastError(error);
  return data;
}

template <class T>
std::uint32_t Add(T data, bool stock = false) {
  return Insert(Object{KindOf<T>(), stock, 0, std::move(data)});
}

// The stock object of a GetStockObject index (made on first use), or 0.
std::uint32_t Stock(int which);
// The 1 x 1 monochrome bitmap that every new memory context starts with.
std::uint32_t StockBitmap();

inline std::int64_t Stride(int width, int bpp, int align_bytes) {
  std::int64_t bits = std::int64_t(width) * bpp;
  std::int64_t align = std::int64_t(align_bytes) * 8;
  return (bits + align - 1) / align * align_bytes;
}

// A zero-filled device-dependent bitmap (1 or 32 bits); nullopt when too large.
std::optional<BitmapObj> MakeDdb(int width, int height, int bpp);

// The format a context's compatible bitmaps take: 32 bits, or 1 for a memory context
// holding a monochrome bitmap.
int CompatibleBpp(const DcObj& dc);

// The bitmap a context draws on, or nullptr when it has none (the screen).
BitmapObj* Surface(DcObj& dc);

}  // namespace gdi::detail
