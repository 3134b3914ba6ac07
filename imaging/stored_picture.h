// Which of an icon group's stored images makes a picture of a given size, decoded to RGBA; shared by
// the extraction page's PNG form and the command line.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/extract/extract.h"

namespace imaging {

enum class Nearness {
  kAnySide,  // nearest in size, above or below (ties: the larger)
  kLargerFirst,  // the exact size, then the smallest larger one, then the largest smaller one
};

// Indexes of `images` in the order to try them, best first; the deeper first among equal sizes.
// A size of 0 asks for the largest.
std::vector<std::size_t> PreferredImages(std::span<const extract::StoredImage> images, unsigned size, Nearness nearness);

// The first of the preferred images that decodes; a few are tried, so that a hostile group of
// thousands of broken images cannot make us decode them all.
std::optional<extract::RgbaImage> DecodePreferred(std::span<const extract::StoredImage> images, unsigned size,
                                                  Nearness nearness);

}  // namespace imaging
