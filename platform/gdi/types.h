// Records, handles and constants of the software graphics device.
//
// The names follow the classic graphics-device API so that the imaging code reads as code written
// against it does, but every declaration here is our own. Records are plain C++ values; nothing
// in this layer is ever laid over file bytes (the imaging readers and writers do explicit
// little-endian I/O).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace gdi {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = int;

// 0x00BBGGRR, as the classic API packs it.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Handles are opaque numbers into the device's object table. A number is never reused, so a
// stale handle can never reach an object made later. GDI object handles convert to HGDIOBJ;
// the way back is handle_cast.
struct HGDIOBJ {
  std::uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(HGDIOBJ, HGDIOBJ) = default;
};
struct HBITMAP : HGDIOBJ {};
struct HPALETTE : HGDIOBJ {};
struct HBRUSH : HGDIOBJ {};
struct HPEN : HGDIOBJ {};
struct HFONT : HGDIOBJ {};

// Device contexts and icons are not GDI objects: DeleteObject refuses them.
struct HDC {
  std::uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(HDC, HDC) = default;
};
struct HICON {
  std::uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(HICON, HICON) = default;
};
// A module instance; the device accepts any value, since it has no resources of modules.
struct HINSTANCE {
  std::uintptr_t value = 0;
};
// A window; only "no window" (the screen) exists in this layer.
struct HWND {
  std::uintptr_t value = 0;
};
// A file-mapping section for DIB sections; this device never maps files.
struct HANDLE {
  std::uintptr_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
};

template <class To>
constexpr To handle_cast(HGDIOBJ h) {
  return To{{h.value}};
}

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  friend constexpr bool operator==(const RECT&, const RECT&) = default;
};

// The bitmap description. Its size in the classic 32-bit layout is 24 bytes; GetObjectA reports
// that size, since callers tell a device-dependent bitmap from a DIB section by it.
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 0;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;
};
constexpr int kBitmapRecordSize = 24;

struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  LONG biWidth = 0;
  LONG biHeight = 0;
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
constexpr DWORD kInfoHeaderSize = 40;

struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
  friend constexpr bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

// Header plus room for the largest colour table. With BI_BITFIELDS the first three entries
// hold the red, green and blue masks, as in the classic layout.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  std::array<RGBQUAD, 256> bmiColors{};
};

// The DIB-section description: 84 bytes in the classic 32-bit layout (24 + 40 + 12 + 4 + 4).
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  std::array<DWORD, 3> dsBitfields{};
  HANDLE dshSection;
  DWORD dsOffset = 0;
};
constexpr int kDibSectionRecordSize = 84;

struct PALETTEENTRY {
  BYTE peRed = 0;
  BYTE peGreen = 0;
  BYTE peBlue = 0;
  BYTE peFlags = 0;
  friend constexpr bool operator==(const PALETTEENTRY&, const PALETTEENTRY&) = default;
};

struct LOGPALETTE {
  WORD palVersion = 0x300;
  std::span<const PALETTEENTRY> palPalEntry;
};

struct LOGBRUSH {
  UINT lbStyle = 0;
  COLORREF lbColor = 0;
  std::uintptr_t lbHatch = 0;
};

struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfWeight = 400;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 1;
  BYTE lfPitchAndFamily = 0;
  std::string lfFaceName;
};

struct ICONINFO {
  BOOL fIcon = 1;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

// Compression of DIBs.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

// Colour use of DIB calls; only RGB colours are supported.
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

constexpr DWORD CBM_INIT = 4;

// Raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Mix modes of pens.
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr std::uintptr_t HS_HORIZONTAL = 0;
constexpr std::uintptr_t HS_VERTICAL = 1;
constexpr std::uintptr_t HS_FDIAGONAL = 2;
constexpr std::uintptr_t HS_BDIAGONAL = 3;
constexpr std::uintptr_t HS_CROSS = 4;
constexpr std::uintptr_t HS_DIAGCROSS = 5;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_PALETTE = 15;

// Device capabilities.
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int SIZEPALETTE = 104;
constexpr int RC_PALETTE = 0x0100;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// Icon drawing.
constexpr UINT DI_MASK = 1;
constexpr UINT DI_IMAGE = 2;
constexpr UINT DI_NORMAL = 3;

// Predefined icons.
constexpr std::uintptr_t IDI_APPLICATION = 32512;

// System colours (GetSysColor).
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;

// Clip-box results.
constexpr int ERROR_REGION = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

}  // namespace gdi
