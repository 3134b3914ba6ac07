// Multi-size icons made from pictures: each wanted size from an input drawn at that size, else
// scaled down by area averaging from the smallest larger input, else (when asked) grown by whole
// factors from an input it is a multiple of.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "imaging/icon_entries.h"
#include "imaging/icon_pictures.h"
#include "platform/extract/extract.h"

namespace imaging {

inline constexpr int kDefaultIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// The sizes that also get 8- and 4-bit entries with --classic.
inline constexpr int kClassicIconSizes[] = {16, 32, 48};

struct IconOptions {
  std::vector<int> sizes{std::begin(kDefaultIconSizes), std::end(kDefaultIconSizes)};  // each 1 to 256
  bool upscale = false;  // sizes larger than every input, by whole factors
  bool classic = false;  // 8- and 4-bit entries at the classic sizes made
  bool png_all = false;  // every 32-bit entry as PNG, not only those of 256 pixels
};

struct MadeIcon {
  std::vector<IconEntry> entries;  // by size, smallest first; at each size the deepest first
  std::vector<int> left_out;       // wanted sizes that no input can make
  // The index of a picture that did not decode at a size (one held as bytes, found damaged only
  // when its rows are read); there are no entries then.
  std::optional<std::size_t> damaged;
};

// Each wanted size (in increasing order, each once) from the pictures, the first of equal sides
// first. Pixels of no alpha are black in every entry. A PNG entry of an input drawn at its size
// is the input's own file where that holds the same pixels. Fails with EInvalidGraphic for a
// size outside 1 to 256.
MadeIcon MakeIcon(std::span<const IconPicture> pictures, const IconOptions& options);

}  // namespace imaging
