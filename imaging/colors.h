// Colour values of the drawing tools: plain red, green and blue, or a named system colour.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace imaging {

// Red, green and blue in the low three bytes; with the top bit set, the low byte is the index of a
// system colour, looked up each time it is used so that a change of the desktop's colours shows.
using TColor = std::uint32_t;

inline constexpr TColor clSystemColor = 0x80000000u;
inline constexpr TColor clBlack = 0x000000u;
inline constexpr TColor clWhite = 0xFFFFFFu;  // 16777215
inline constexpr TColor clWindow = clSystemColor | gdi::COLOR_WINDOW;
inline constexpr TColor clWindowText = clSystemColor | gdi::COLOR_WINDOWTEXT;
inline constexpr TColor clBtnFace = clSystemColor | gdi::COLOR_BTNFACE;

inline gdi::COLORREF ResolveColor(TColor color) {
  if (color & clSystemColor) return gdi::GetSysColor(static_cast<int>(color & 0xFFu));
  return color & 0x00FFFFFFu;
}

}  // namespace imaging
