// Pictures as the extractor decodes them, and its PNG decoder for the program's other readers of
// icon files, so that one decoder with one set of limits reads every PNG the program meets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace extract {

// Pictures with larger sides are refused.
constexpr int kMaxPictureSide = 32768;
// The largest side a picture is scaled to: that of the largest icon.
constexpr int kMaxScaledSide = 256;

// Pixels top row first as blue, green, red, alpha (straight, not multiplied by alpha), and a mask
// byte a pixel: 255 where the picture is transparent, 0 where it is opaque.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
  std::vector<std::uint8_t> mask;
  bool alpha = false;  // drawn blended by its alpha; otherwise the mask applies and alpha is 0
};

// Whether `bytes` start with the PNG signature.
bool IsPng(std::span<const std::uint8_t> bytes);

// The PNG image in `bytes`, scaled to width x height (1 to kMaxScaledSide) while its rows are read:
// pixel replication where it grows, area averaging where it shrinks. Its mask is set where alpha
// is below 128. Empty for a damaged image or one above the limits.
std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes, int width, int height);

// For a PNG image that DecodePng reads at its own size: whether any pixel of no alpha has a
// colour. Its rows are read one at a time, and no image is held. Empty where DecodePng refuses it.
std::optional<bool> PngColourUnderClear(std::span<const std::uint8_t> bytes);

}  // namespace extract
