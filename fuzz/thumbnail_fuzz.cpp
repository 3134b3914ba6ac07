// Reads arbitrary bytes as a file to make a thumbnail of, as the thumbnail command does: the first
// icon's group as stored, the images worth trying in their order, each read alone, decoded, scaled
// and made a PNG file. A PNG made must decode again to a picture no larger than asked, and no
// image may be read that the group does not list.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "imaging/stored_picture.h"
#include "platform/extract/extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const extract::MemoryFile file({data, size});
  if (file.Count() == 0) return 0;
  const auto icon = file.Describe(0);
  if (!icon) return 0;
  for (const unsigned side : {32u, 128u}) {
    for (const std::size_t k : imaging::CandidateImages(icon->images, side, imaging::Nearness::kLargerFirst)) {
      if (k >= icon->images.size()) __builtin_trap();
      const auto bytes = file.ReadImage(0, k);
      if (!bytes) continue;
      const auto png = imaging::PngFileOf(icon->images[k], *bytes, side, imaging::PngUse::kThumbnail);
      if (!png) continue;
      const auto back = extract::DecodeStoredImage(*png);
      if (!back || std::max(back->width, back->height) > int(side)) __builtin_trap();
      break;
    }
  }
  return 0;
}
