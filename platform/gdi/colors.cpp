/*
 * Supplies the fixed colour tables and finds the table entry nearest to a colour by scanning the
 * table in order. The 16-colour and halftone tables are built on first use in function-local
 * statics and handed out by reference, so later calls reuse them. The halftone table takes its two
 * ends from the 20 default colours.
 */
#include "platform/gdi/colors.h"

#include <climits>

namespace gdi::detail {
namespace {

constexpr PALETTEENTRY E(BYTE r, BYTE g, BYTE b) { return PALETTEENTRY{r, g, b, 0}; }

constexpr std::array<PALETTEENTRY, 20> kDefault = {
    E(0, 0, 0),       E(128, 0, 0),     E(0, 128, 0),     E(128, 128, 0),   E(0, 0, 128),
    E(128, 0, 128),   E(0, 128, 128),   E(192, 192, 192), E(192, 220, 192), E(166, 202, 240),
    E(255, 251, 240), E(160, 160, 164), E(128, 128, 128), E(255, 0, 0),     E(0, 255, 0),
    E(255, 255, 0),   E(0, 0, 255),     E(255, 0, 255),   E(0, 255, 255),   E(255, 255, 255),
};

}  // namespace

const std::array<RGBQUAD, 16>& Vga16Colors() {
  static const std::array<RGBQUAD, 16> colors = [] {
    constexpr COLORREF kColors[16] = {
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
        RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
    };
    std::array<RGBQUAD, 16> out{};
    for (int i = 0; i < 16; ++i) out[i] = QuadOf(kColors[i]);
    return out;
  }();
  return colors;
}

const std::array<PALETTEENTRY, 20>& DefaultPaletteColors() { return kDefault; }

const std::array<PALETTEENTRY, 256>& HalftoneColors() {
  static const std::array<PALETTEENTRY, 256> colors = [] {
    std::array<PALETTEENTRY, 256> out{};
    int n = 0;
    for (int i = 0; i < 10; ++i) out[n++] = kDefault[i];
    // Blue runs fastest, so a cube entry sits at 10 + 36r + 6g + b: r=1, g=2, b=3 is entry 61,
    // colour (51, 102, 153). The parts add up to 10 + 216 + 20 + 10 = 256.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) out[n++] = E(BYTE(r * 51), BYTE(g * 51), BYTE(b * 51));
    // Greys between the cube's steps.
    for (int i = 1; i <= 20; ++i) {
      // Integer division gives 12 for i=1 and 242 for i=20; none of the 20 values is a multiple of
      // 51, so no grey of the cube is repeated.
      BYTE v = BYTE(i * 255 / 21);
      out[n++] = E(v, v, v);
    }
    for (int i = 10; i < 20; ++i) out[n++] = kDefault[i];
    return out;
  }();
  return colors;
}

int NearestIndex(std::span<const RGBQUAD> table, COLORREF color) {
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  int best_distance = INT_MAX;
  for (std::size_t i = 0; i < table.size(); ++i) {
    int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    int distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equals, which is also why a distance of 0
    // can end the scan. The largest distance, 3 * 255 * 255 = 195075, fits an int.
    if (distance < best_distance) {
      best_distance = distance;
      best = int(i);
      if (distance == 0) break;
    }
  }
  return best;
}

}  // namespace gdi::detail
