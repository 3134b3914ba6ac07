// The images of a multi-size .ico file and the file itself: 32-bit DIBs with an AND mask made
// from alpha, 8- and 4-bit DIBs in the standard palettes for old systems, and PNG images.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/extract/extract.h"

namespace imaging {

enum class EntryForm { kPng, kDib32, kDib8, kDib4 };

struct IconEntry {
  int side = 0;  // 1 to 256
  EntryForm form = EntryForm::kDib32;
  std::vector<std::uint8_t> bytes;  // the image as the file stores it
};

// A pixel is transparent in the AND mask where its alpha is below this.
constexpr std::uint8_t kMaskAlpha = 128;

// The image of a square picture (1 to 256 pixels a side) in `form`. Indexed forms take each
// pixel's nearest colour of the 16 VGA colours or the 256 halftone colours (the lowest index
// among equals), index 0 where it is masked. Fails with EInvalidGraphic for another size.
IconEntry EncodeIconEntry(const extract::RgbaImage& picture, EntryForm form);

// The .ico file of the entries in their order: the directory, then each image.
std::vector<std::uint8_t> EncodeIcoFile(std::span<const IconEntry> entries);

}  // namespace imaging
