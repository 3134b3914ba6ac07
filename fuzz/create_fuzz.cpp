// Reads arbitrary bytes as an input of create (a PNG or .bmp picture, an .ico file) and makes a
// multi-size icon of it, every form of entry included.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/exception.h"
#include "imaging/icon_maker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const imaging::IconPictures read = imaging::IconPicturesOf(std::span(data, size));
  if (read.pictures.empty() == read.error.empty()) __builtin_trap();  // one or the other
  if (read.pictures.empty()) return 0;
  imaging::IconOptions options;
  options.sizes = {3, 16, 48};
  options.upscale = true;
  options.classic = true;
  try {
    const imaging::MadeIcon icon = imaging::MakeIcon(read.pictures, options);
    if (!icon.entries.empty()) imaging::EncodeIcoFile(icon.entries);
    options.png_all = true;
    options.sizes = {16};
    imaging::MakeIcon(read.pictures, options);
  } catch (const imaging::Exception&) {
    // A picture whose header is sound and whose rows are not is refused here.
  }
  return 0;
}
