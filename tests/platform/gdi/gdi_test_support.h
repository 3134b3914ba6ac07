// Small owners and builders shared by the device tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/testing.h"

namespace gdi_test {

using namespace gdi;
using Bytes = std::vector<BYTE>;

// A COLORREF keeps red in its lowest byte, so in the tests' hex messages kRed prints as ff and
// kBlue as ff0000.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr COLORREF kSilver = RGB(192, 192, 192);

// RGBQUAD lists blue first, the reverse of RGB's arguments. The fourth byte is left 0.
constexpr RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }
constexpr COLORREF FromQuad(RGBQUAD q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }
constexpr COLORREF FromEntry(PALETTEENTRY e) { return RGB(e.peRed, e.peGreen, e.peBlue); }
// PALETTEENTRY lists red first, unlike RGBQUAD, so the two need separate helpers.
constexpr PALETTEENTRY Entry(COLORREF c) { return PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0}; }

// Device-dependent 32-bit pixels: blue, green, red, alpha.
inline Bytes Bgra(std::initializer_list<COLORREF> colors, BYTE alpha = 0) {
  Bytes out;
  for (COLORREF c : colors) out.insert(out.end(), {GetBValue(c), GetGValue(c), GetRValue(c), alpha});
  return out;
}

// Owns a GDI object for a scope.
template <class H>
class Object {
 public:
  explicit Object(H h = {}) : h_(h) {}
  ~Object() {
    // The object should no longer be selected at this point. Declare the owner before the
    // Selection that uses it, so that the Selection ends first.
    if (h_) DeleteObject(h_);
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  H get() const { return h_; }
  // The caller takes over the handle, and the destructor then finds an empty one and frees
  // nothing.
  H release() { return std::exchange(h_, H{}); }
  explicit operator bool() const { return bool(h_); }

 private:
  H h_;
};

// Icons are freed with DestroyIcon, not DeleteObject, so Object cannot hold them.
class IconOwner {
 public:
  explicit IconOwner(HICON h = {}) : h_(h) {}
  ~IconOwner() {
    if (h_) DestroyIcon(h_);
  }
  IconOwner(const IconOwner&) = delete;
  IconOwner& operator=(const IconOwner&) = delete;
  HICON get() const { return h_; }
  HICON release() { return std::exchange(h_, HICON{}); }

 private:
  HICON h_;
};

// A memory context compatible with the screen.
class MemoryDc {
 public:
  // A failed creation leaves a null handle and raises no error here; callers test get().
  MemoryDc() : dc_(CreateCompatibleDC(HDC{})) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// Borrows the context of the whole screen, which is given back with ReleaseDC and not deleted.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(HWND{})) {}
  ~ScreenDc() {
    if (dc_) ReleaseDC(HWND{}, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// Selects an object for a scope and puts the previous one back, so that both can be freed.
class Selection {
 public:
  // SelectObject returns the object it replaces. If that is null, the destructor restores nothing.
  // Nested selections on one context must end in reverse order, as scopes do, or an older object
  // is put back too early.
  Selection(HDC dc, HGDIOBJ h) : dc_(dc), previous_(SelectObject(dc, h)) {}
  ~Selection() {
    if (previous_) SelectObject(dc_, previous_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  HGDIOBJ previous() const { return previous_; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A negative height describes rows stored top first. The table must fit in bmiColors, as its size
// is not checked.
inline BITMAPINFO MakeInfo(LONG width, LONG height, WORD bits, std::span<const RGBQUAD> table = {},
                           DWORD compression = BI_RGB) {
  BITMAPINFO info;
  info.bmiHeader.biSize = kInfoHeaderSize;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biCompression = compression;
  info.bmiHeader.biClrUsed = DWORD(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) info.bmiColors[i] = table[i];
  return info;
}

// The masks take the place of the first three colour entries, 12 bytes, so call this after
// MakeInfo and not together with a colour table.
inline void SetMasks(BITMAPINFO& info, DWORD red, DWORD green, DWORD blue) {
  const DWORD masks[3] = {red, green, blue};
  std::memcpy(info.bmiColors.data(), masks, sizeof masks);
}

// Rows are rounded up to whole 32-bit units. Thirteen pixels of 4 bits are 52 bits: (52 + 31) / 32
// = 2 units, or 8 bytes.
constexpr int Stride(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// The conversion template's table: the 20 standard colours at 0-9 and 246-255, black between.
inline std::vector<RGBQUAD> TemplateTable() {
  std::vector<RGBQUAD> t(256, Quad(kBlack));
  const COLORREF low[10] = {RGB(0, 0, 0),      RGB(128, 0, 0),    RGB(0, 128, 0),   RGB(128, 128, 0),
                            RGB(0, 0, 128),    RGB(128, 0, 128),  RGB(0, 128, 128), RGB(192, 192, 192),
                            RGB(89, 151, 100), RGB(162, 200, 169)};
  const COLORREF high[10] = {RGB(208, 227, 211), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),
                             RGB(0, 255, 0),     RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),
                             RGB(0, 255, 255),   RGB(255, 255, 255)};
  // The second ten land at 246 and up, so red, the fourth of them, gets index 249. The tests rely
  // on these positions.
  for (int i = 0; i < 10; ++i) {
    t[i] = Quad(low[i]);
    t[246 + i] = Quad(high[i]);
  }
  return t;
}

// A DIB section with direct access to its store; y counts from the top row whatever the row order.
class DibSection {
 public:
  DibSection(int width, int height, WORD bits, std::span<const RGBQUAD> table = {}, bool bottom_up = true)
      : width_(width), height_(height), stride_(Stride(width, bits)), bottom_up_(bottom_up) {
    const BITMAPINFO info = MakeInfo(width, bottom_up ? height : -height, bits, table);
    // The call also stores the address of the pixel memory in bits_. On failure the constructor
    // stays silent, so check ok() before touching pixels.
    bitmap_ = CreateDIBSection(HDC{}, info, DIB_RGB_COLORS, &bits_);
  }
  ~DibSection() {
    // This frees the pixel memory too, so pointers from Row and references from Index end with the
    // section.
    if (bitmap_) DeleteObject(bitmap_);
  }
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  HBITMAP get() const { return bitmap_; }
  bool ok() const { return bitmap_ && bits_ != nullptr; }
  // In a bottom-up section the top row is stored last: with height 2, y = 0 is one stride into the
  // store. The row number is not range-checked.
  BYTE* Row(int y) const { return bits_ + std::ptrdiff_t(bottom_up_ ? height_ - 1 - y : y) * stride_; }
  // 8-bit sections.
  BYTE& Index(int x, int y) const { return Row(y)[x]; }
  // 32-bit sections; the fourth byte is ignored.
  COLORREF Color(int x, int y) const {
    // Bytes are stored blue, green, red, so they are read in reverse for RGB.
    const BYTE* p = Row(y) + 4 * x;
    return RGB(p[2], p[1], p[0]);
  }
  // Const because only the pixel memory changes, not the members. This lets helpers such as Paint
  // take a const reference.
  void SetColor(int x, int y, COLORREF c, BYTE alpha = 0) const {
    BYTE* p = Row(y) + 4 * x;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
    p[3] = alpha;
  }
  void FillColor(COLORREF c) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) SetColor(x, y, c);
  }
  // For 8-bit sections only, since it writes one byte per pixel. Row padding is left alone.
  void FillIndex(BYTE i) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Index(x, y) = i;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_, stride_;
  bool bottom_up_;
  BYTE* bits_ = nullptr;
  HBITMAP bitmap_;
};

// A 32-bit device-dependent bitmap from top-row-first colours.
inline HBITMAP ColorBitmap(int width, int height, std::initializer_list<COLORREF> colors) {
  // Unlike a DIB section, this gives no direct access to the pixels. The caller owns the returned
  // handle and must delete it.
  const Bytes bits = Bgra(colors);
  return CreateBitmap(width, height, 1, 32, bits);
}

}  // namespace gdi_test
