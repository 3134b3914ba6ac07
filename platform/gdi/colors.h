// The device's fixed colour tables and its nearest-colour rule.
#pragma once

#include <array>
#include <span>

#include "platform/gdi/types.h"

namespace gdi::detail {

// The 16 colours of a 4-bit read with no palette selected, grey before silver as in every
// 16-colour file the platform writes.
const std::array<RGBQUAD, 16>& Vga16Colors();
// The 20 colours of the default palette.
const std::array<PALETTEENTRY, 20>& DefaultPaletteColors();
// The 256 halftone colours: the first ten default colours, a 6 x 6 x 6 cube, 20 greys, the last ten.
const std::array<PALETTEENTRY, 256>& HalftoneColors();

// The entry at the smallest squared RGB distance; the lowest index among equals. An empty
// table gives 0.
int NearestIndex(std::span<const RGBQUAD> table, COLORREF color);

inline RGBQUAD QuadOf(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }
inline RGBQUAD QuadOf(const PALETTEENTRY& e) { return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0}; }
inline COLORREF ColorOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

}  // namespace gdi::detail
