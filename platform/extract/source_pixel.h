// One pixel of a picture as a decoder gives it to a scaler.
#pragma once

#include <array>
#include <cstdint>

namespace extract::detail {

// Blue, green, red, alpha, and its mask (255 transparent, 0 opaque).
struct SourcePixel {
  std::array<std::uint8_t, 4> bgra{};
  std::uint8_t mask = 0;
};

}  // namespace extract::detail
