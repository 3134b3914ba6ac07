// Which of an icon group's stored images makes a picture of a given size, decoded to RGBA; shared by
// the extraction page's PNG form and the command line.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "imaging/png_writer.h"
#include "platform/extract/extract.h"

namespace imaging {

enum class Nearness {
  kAnySide,  // nearest in size, above or below (ties: the larger)
  kLargerFirst,  // the exact size, then the smallest larger one, then the largest smaller one
};

// Indexes of `images` in the order to try them, best first; the deeper first among equal sizes.
// A size of 0 asks for the largest.
std::vector<std::size_t> PreferredImages(std::span<const extract::StoredImage> images, unsigned size, Nearness nearness);

// The preferred images worth trying, best first: a few, so that a hostile group of thousands of
// broken images cannot make us decode them all.
std::vector<std::size_t> CandidateImages(std::span<const extract::StoredImage> images, unsigned size, Nearness nearness);

// A PNG file of one stored image, its longer side at most `max_side` (0: any): a PNG image that
// needs no scaling is written as it is stored (it decoded, so libpng found it whole and no larger
// than its header says), any other is decoded, scaled in proportion and encoded. Nothing when it
// does not decode. `use` says how one that is encoded is made.
std::optional<std::vector<std::uint8_t>> PngFileOf(const extract::StoredImage& image,
                                                   std::span<const std::uint8_t> bytes, unsigned max_side,
                                                   PngUse use = PngUse::kKept);

}  // namespace imaging
