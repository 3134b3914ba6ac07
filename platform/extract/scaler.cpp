/*
 * Settles the target size, then builds the one scaler that serves the whole picture. ResolveTarget
 * comes first, since its result gives the sides the Scaler constructor passes to Chosen.
 */
#include "platform/extract/scaler.h"

#include <algorithm>
#include <cstdint>

#include "platform/formats/refusal.h"

namespace extract::detail {

std::optional<std::pair<int, int>> ResolveTarget(int from_width, int from_height, int width, int height) {
  if (width == kOwnSize && height == kOwnSize) {
    if (from_width > kMaxUnscaledSide || from_height > kMaxUnscaledSide)
      return formats::Refuse(formats::Cause::kTooLarge, std::uint64_t(std::max(from_width, from_height)));
    return std::pair{from_width, from_height};
  }
  // Unlike the own-size case above, this refusal records no cause.
  if (width <= 0 || height <= 0 || width > kMaxScaledSide || height > kMaxScaledSide) return std::nullopt;
  return std::pair{width, height};
}

Scaler::Either Scaler::Chosen(int from_width, int from_height, int to_width, int to_height, Alpha alpha,
                              Rows rows) {
  const bool keep_alpha = alpha == Alpha::kKept;
  // Equal sides copy too, so a picture at its own size is never summed. One shrinking axis is
  // enough for areas: 64 x 16 to 32 x 32 goes to AreaScaler.
  if (from_width <= to_width && from_height <= to_height)
    return Either(std::in_place_type<CopyScaler>, from_width, from_height, to_width, to_height, keep_alpha);
  return Either(std::in_place_type<AreaScaler>, from_width, from_height, to_width, to_height, keep_alpha,
                rows == Rows::kTopDown);
}

Scaler::Scaler(int from_width, int from_height, int to_width, int to_height, Alpha alpha, Rows rows)
    : scaler_(Chosen(from_width, from_height, to_width, to_height, alpha, rows)) {}

}  // namespace extract::detail
