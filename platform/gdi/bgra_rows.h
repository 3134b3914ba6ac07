// DIB rows turned straight into the device's 32-bit pixels (blue, green, red, alpha), each
// colour of a table or of a channel looked up once a picture instead of once a pixel. The same
// bytes as reading the row, taking its colours and writing them as 32-bit pixels one by one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi/object_table.h"

namespace gdi::detail {

class BgraRows {
 public:
  // For a DIB format `from` of 1, 4, 8, 16, 24 or 32 bits; nothing for one it does not serve
  // (a channel wider than 8 bits), which takes the general way.
  static std::optional<BgraRows> For(const BitmapObj& from);

  // Pixels [0, width) of `row` into `out`, 4 bytes each.
  void Convert(const BYTE* row, int width, BYTE* out) const;

 private:
  int bpp_ = 0;
  bool copy_ = false;  // 32 bits in the device's own order
  std::vector<std::uint32_t> colors_;  // of each index (0 past the table), or of each channel value
  // Of masked pixels: each channel's shift, and where its widened values start in colors_.
  struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::size_t at = 0;
  };
  std::array<Channel, 3> channels_{};  // red, green, blue
};

}  // namespace gdi::detail
