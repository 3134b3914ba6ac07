// Widening a colour channel of fewer than 8 bits to 8 bits, as the platform does it: the value's bits
// are repeated below themselves (v << 3 | v >> 2 for 5 bits), so 0 stays 0 and the largest value
// becomes 255 without rounding.
#pragma once

#include <cstdint>

namespace gdi {

constexpr std::uint8_t WidenChannel(std::uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  std::uint32_t out = 0;
  for (int shift = 8 - bits; shift > -bits; shift -= bits)
    out |= shift >= 0 ? value << shift : value >> -shift;
  return static_cast<std::uint8_t>(out);
}

static_assert(WidenChannel(16, 5) == 132 && WidenChannel(3, 5) == 24 && WidenChannel(31, 5) == 255);
static_assert(WidenChannel(32, 6) == 130 && WidenChannel(1, 1) == 255 && WidenChannel(5, 3) == 182);

}  // namespace gdi
