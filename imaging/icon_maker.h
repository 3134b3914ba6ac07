// Multi-size icons made from pictures: each wanted size from an input drawn at that size, else
// scaled down by area averaging from the smallest larger input, else (when asked) grown by whole
// factors from an input it is a multiple of.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/icon_entries.h"
#include "platform/extract/extract.h"

namespace imaging {

// One square input picture.
class IconPicture {
 public:
  // Pixels held at their own size; `png`, when given, is a PNG file of them fit to be an entry as it is.
  explicit IconPicture(extract::RgbaImage pixels, std::vector<std::uint8_t> png = {});
  // A picture too large to hold whole (PNG or .bmp bytes): decoded again, scaled, for each size.
  IconPicture(int side, std::shared_ptr<const std::vector<std::uint8_t>> bytes);

  int Side() const { return side_; }
  // The picture at `side` (1 to 256): its own pixels, area averaged down or replicated up; nothing
  // when its bytes do not decode.
  std::optional<extract::RgbaImage> At(int side) const;
  // Its own pixels where they are held; null for a picture decoded again for each size.
  const extract::RgbaImage* Pixels() const { return pixels_ ? &*pixels_ : nullptr; }
  // The PNG file of its own pixels to store as an entry unchanged; empty when there is none.
  const std::vector<std::uint8_t>& StoredPng() const { return png_; }

 private:
  int side_ = 0;
  std::optional<extract::RgbaImage> pixels_;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::vector<std::uint8_t> png_;
};

// Whether a PNG file can be an icon's entry as it is: 8-bit RGBA, not interlaced, its chunks none
// but those that leave its pixels as they decode (no gamma, colour profile or animation).
bool PngFitAsEntry(std::span<const std::uint8_t> png);

// The pictures of a file, told by its content: a PNG or .bmp file gives one, an .ico file (or a
// program's first icon) the deepest image of each of its sizes. `error` says why there are none.
struct IconPictures {
  std::vector<IconPicture> pictures;
  std::string error;
};
IconPictures ReadIconPictures(const std::string& path);
// The same for the file's bytes.
IconPictures IconPicturesOf(std::span<const std::uint8_t> bytes);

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
  std::vector<int> left_out;  // wanted sizes that no input can make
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
