// A width and height in pixels.
#pragma once

#include <cstdint>

namespace imaging {

struct TSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

}  // namespace imaging
