// Per-format pixel primitives: reading and writing one pixel of a row, and turning pixel values
// into colours and back. Everything that touches pixels goes through these.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gdi/object_table.h"

namespace gdi::detail {

// A pixel as the surface stores it: an index, a packed 16-bit value, blue-green-red, or
// blue-green-red-alpha.
using Pixel = std::uint32_t;
// A colour with alpha in the 32-bit pixel layout: blue in the low byte, alpha in the high one.
using Argb = std::uint32_t;

constexpr Argb ArgbOf(COLORREF c) { return GetBValue(c) | (Argb(GetGValue(c)) << 8) | (Argb(GetRValue(c)) << 16); }
constexpr COLORREF ColorRefOf(Argb c) { return RGB(BYTE(c >> 16), BYTE(c >> 8), BYTE(c)); }
constexpr BYTE AlphaOf(Argb c) { return BYTE(c >> 24); }

struct PixelAccess {
  Pixel (*get)(const BYTE* row, int x);
  void (*put)(BYTE* row, int x, Pixel value);
};
// For 1, 4, 8, 16, 24 and 32 bits a pixel.
const PixelAccess& AccessFor(int bpp);

// All bits a pixel of this depth holds.
constexpr Pixel PixelMask(int bpp) { return bpp >= 32 ? 0xFFFFFFFFu : (Pixel{1} << bpp) - 1; }

// The colour of a pixel value: through the colour table, the masks, or as stored; a monochrome
// device-dependent bitmap reads 0 as black and 1 as white.
Argb ToArgb(const BitmapObj& bitmap, Pixel value);
// The pixel value for a colour: the nearest table entry, or the colour packed. Only a 32-bit
// surface keeps the alpha.
Pixel FromArgb(const BitmapObj& bitmap, Argb color);

// Row primitives: `n` pixels from `x` on, with the format's loop inlined, for the blits.
// Raw pixel values of a row stored at `bpp` bits a pixel, and back.
void ReadRow(int bpp, const BYTE* row, int x, int n, Pixel* out);
void WriteRow(int bpp, BYTE* row, int x, int n, const Pixel* in);
// In place: pixel values of `bitmap` to colours, and colours to its pixel values; each value as
// ToArgb and FromArgb give it.
void ToArgbRow(const BitmapObj& bitmap, Pixel* values, int n);
void FromArgbRow(const BitmapObj& bitmap, Pixel* values, int n);

// The masks of 32-bit pixels stored as blue, green, red and a fourth byte.
constexpr std::array<DWORD, 3> kMasks888{0xFF0000, 0x00FF00, 0x0000FF};
// Whether the bitmap's pixels are stored as the colours themselves, blue, green, red, alpha: a
// 32-bit device bitmap, or a 32-bit DIB of those masks.
bool PlainBgra(const BitmapObj& bitmap);

// Reads the masks of a 16- or 32-bit DIB, falling back to the usual ones where none are given.
void SetPixelMasks(BitmapObj& bitmap, bool bitfields, const std::array<DWORD, 3>& masks);

}  // namespace gdi::detail
