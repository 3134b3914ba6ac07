// The pictures icons are made from: PNG and .bmp files and the images of .ico files, square,
// held at their own size or (when too large to hold) decoded again, scaled, for each size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/extract/extract.h"

namespace imaging {

// Pictures up to this side are decoded once and held; larger ones are decoded again for each size,
// scaled while their rows are read, so that memory stays a few rows.
inline constexpr int kHeldPictureSide = 1024;

// One square input picture.
class IconPicture {
 public:
  // Pixels held at their own size; `png`, when given, is a PNG file of them fit to be an entry as it is.
  explicit IconPicture(extract::RgbaImage pixels, std::vector<std::uint8_t> png = {});
  // A PNG file fit to be an entry as it is, found to decode with no colour under clear pixels,
  // kept without its pixels: they are decoded when asked for.
  static IconPicture KeptAsPng(int side, std::vector<std::uint8_t> png);
  // A picture too large to hold whole (PNG or .bmp bytes): decoded again, scaled, for each size.
  IconPicture(int side, std::shared_ptr<const std::vector<std::uint8_t>> bytes);

  int Side() const { return side_; }
  // The picture at `side` (1 to 256): its own pixels, area averaged down or replicated up; nothing
  // when its bytes do not decode.
  std::optional<extract::RgbaImage> At(int side) const;
  // Its own pixels where they are held; null for a picture decoded again for each size, or kept as
  // its PNG file.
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
IconPictures IconPicturesOf(std::span<const std::uint8_t> bytes);
// For a square PNG file of `side` (1 to 256) that PngFitAsEntry accepts: the picture kept as the
// file (IconPicture::KeptAsPng) where it decodes with no colour under clear pixels, else what
// IconPicturesOf gives. Its pixels are not held either way only in the first case.
IconPictures CheckedPngPictures(int side, std::vector<std::uint8_t> png);

}  // namespace imaging
