// What one picture read from outside may cost: its pixels, told from its header before any is
// decoded, so that a few bytes claiming a huge picture are refused at once rather than read for
// seconds. 8,192 x 8,192: under a second even as a PNG, the slowest form to decode, and far above
// any icon or banner.
#pragma once

#include <cstdint>

#include "platform/formats/refusal.h"

namespace formats {

constexpr std::uint64_t kPixelBudget = std::uint64_t{64} << 20;

// False, with kPixelBudget recorded, for a picture of more pixels than the budget.
inline bool WithinPixelBudget(std::uint64_t width, std::uint64_t height) {
  if (width * height <= kPixelBudget) return true;
  RecordRefusal({Cause::kPixelBudget, width * height});
  return false;
}

}  // namespace formats
