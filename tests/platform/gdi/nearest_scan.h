// The nearest-colour rule written out plainly, as the reference the device's matchers are held to:
// the smallest squared distance in red, green and blue, the lowest index among equals.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/gdi/types.h"

namespace gdi_test {

inline std::uint32_t Scan(const std::vector<gdi::RGBQUAD>& table, std::uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  std::uint32_t best = 0;
  long best_distance = LONG_MAX;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const long dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    if (dr * dr + dg * dg + db * db < best_distance) {
      best_distance = dr * dr + dg * dg + db * db;
      best = std::uint32_t(i);
    }
  }
  return best;
}

}  // namespace gdi_test
